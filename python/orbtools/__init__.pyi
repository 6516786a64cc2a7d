# Types of the orbtools package (docs/python.md). The keywords of run() and tool() are made from
# orbhost's own command line at import; orbtools.run_keywords() lists them.
import enum
import os
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing

PathLike = Union[str, os.PathLike[str]]
Inputs = Union[PathLike, Sequence[PathLike], "Mesh"]

MODULE: str
ORBHOST: str

class Status(enum.IntEnum):
    KEPT = 0
    FAULT = 1
    BAD_INPUT = 2
    NO_CHANGE = 3
    NOT_RUN = 4

class Message:
    kind: str
    first: Optional[str]
    second: Optional[str]
    code: Optional[str]
    def __init__(self, kind: str, first: Optional[str], second: Optional[str], code: Optional[str] = ...) -> None: ...

class Measured:
    kind: str
    text: str
    values: List[Optional[float]]
    @property
    def numbers(self) -> List[float]: ...
    @property
    def value(self) -> Optional[float]: ...

class Hit:
    click: str
    at: Tuple[float, float]
    handle: int
    uv: Tuple[float, float]
    shared: int
    per_polygon: int

class MapChange:
    shared: int
    per_polygon: int
    def __init__(self, shared: int, per_polygon: int) -> None: ...
    @property
    def total(self) -> int: ...

class Written:
    kind: str
    path: str
    def __init__(self, kind: str, path: str) -> None: ...

class FileResult:
    input: str
    status: Union[Status, int]
    messages: List[Message]
    measured: List[Measured]
    notes: List[str]
    error: Optional[str]
    changes: Dict[str, MapChange]
    written: List[Written]
    status_word: str
    map: Optional[str]
    code: Optional[str]
    hits: List[Hit]
    skipped: bool
    @property
    def changed(self) -> int: ...
    @classmethod
    def from_document(cls, entry: Dict[str, Any]) -> "FileResult": ...

class RunResult:
    command: str
    server: str
    status: Union[Status, int]
    files: List[FileResult]
    log: str
    document: Optional[Dict[str, Any]]
    @property
    def status_word(self) -> str: ...
    @property
    def file(self) -> FileResult: ...

class OrbtoolsError(Exception):
    result: RunResult
    code: Optional[str]
    def __init__(self, result: RunResult) -> None: ...

class ModuleFault(OrbtoolsError): ...
class BadInput(OrbtoolsError): ...
class NotRun(OrbtoolsError): ...

Value = Union[str, int, float, bool, PathLike, Sequence[Any], None]

def run(server: str, path_or_paths: Inputs, *, output: Optional[PathLike] = ..., in_place: bool = ...,
        output_dir: Optional[PathLike] = ..., output_format: Optional[str] = ..., points: Value = ...,
        polygons: Value = ..., group: Value = ..., uv_box: Value = ..., layer: Value = ..., map: Optional[str] = ...,
        svg: Optional[PathLike] = ..., labels: Optional[str] = ..., jobs: Optional[int] = ...,
        shard: Optional[str] = ..., mesh_list: Value = ..., mesh_list0: Value = ..., module: Optional[PathLike] = ...,
        report: Optional[PathLike] = ..., resume: Optional[PathLike] = ..., progress: bool = ...,
        no_change_ok: bool = ..., mode: Optional[str] = ..., u: Optional[float] = ..., v: Optional[float] = ..., clipboard: bool = ...,
        resolution: Union[int, str, None] = ..., snap: Optional[str] = ..., axis: Optional[str] = ...,
        centre: Optional[float] = ..., center: Optional[float] = ..., mirror_axis: Optional[str] = ...,
        uv_axis: Optional[str] = ..., recursive: bool = ..., no_clobber: bool = ..., quiet: bool = ...,
        picture_dir: Optional[PathLike] = ..., picture_format: Optional[str] = ..., pairs: Optional[str] = ...,
        source: Optional[str] = ..., centre_point: Union[int, str, None] = ...,
        center_point: Union[int, str, None] = ..., steps: Optional[PathLike] = ...,
        size: Optional[int] = ...) -> RunResult: ...
def tool(path_or_paths: Inputs, *, mark: Value = ..., apply: Value = ..., centre_at: Value = ...,
         center_at: Value = ..., axis: Optional[str] = ..., centre: Optional[float] = ...,
         center: Optional[float] = ..., pick_radius: Optional[float] = ..., accept: bool = ...,
         output: Optional[PathLike] = ..., in_place: bool = ..., output_dir: Optional[PathLike] = ...,
         output_format: Optional[str] = ..., points: Value = ..., polygons: Value = ..., group: Value = ...,
         uv_box: Value = ..., layer: Value = ..., map: Optional[str] = ..., svg: Optional[PathLike] = ...,
         labels: Optional[str] = ..., jobs: Optional[int] = ..., shard: Optional[str] = ...,
         mesh_list: Value = ..., mesh_list0: Value = ..., module: Optional[PathLike] = ...,
         report: Optional[PathLike] = ..., resume: Optional[PathLike] = ..., progress: bool = ...,
         no_change_ok: bool = ..., recursive: bool = ..., no_clobber: bool = ..., quiet: bool = ...,
         picture_dir: Optional[PathLike] = ..., picture_format: Optional[str] = ...,
         size: Optional[int] = ...) -> RunResult: ...
def info(path: PathLike) -> Dict[str, Any]: ...
def servers() -> List[Dict[str, Any]]: ...
def run_keywords() -> List[str]: ...
def tool_keywords() -> List[str]: ...

class Session:
    module: str
    def __init__(self, module: Optional[str] = ...) -> None: ...
    def run(self, server: str, path: Union[PathLike, "Mesh"], **options: Any) -> RunResult: ...
    def tool(self, path: Union[PathLike, "Mesh"], **options: Any) -> RunResult: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Session": ...
    def __exit__(self, *exc: Any) -> None: ...

class TextureMap:
    values: numpy.typing.NDArray[numpy.float32]
    mask: numpy.typing.NDArray[numpy.bool_]
    polygons: numpy.typing.NDArray[numpy.uint32]
    points: numpy.typing.NDArray[numpy.uint32]
    corner_values: numpy.typing.NDArray[numpy.float32]

class Mesh:
    @classmethod
    def read(cls, path: PathLike) -> "Mesh": ...
    @classmethod
    def from_arrays(cls, positions: numpy.typing.ArrayLike, polygon_points: numpy.typing.ArrayLike,
                    polygon_offsets: numpy.typing.ArrayLike, maps: Optional[Dict[str, Any]] = ...) -> "Mesh": ...
    def write(self, path: PathLike, overwrite_input: bool = ...) -> None: ...
    @property
    def path(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def format(self) -> str: ...
    @property
    def positions(self) -> numpy.typing.NDArray[numpy.float64]: ...
    @property
    def polygon_points(self) -> numpy.typing.NDArray[numpy.uint32]: ...
    @property
    def polygon_offsets(self) -> numpy.typing.NDArray[numpy.uint64]: ...
    @property
    def layers(self) -> List[Dict[str, Any]]: ...
    @property
    def surfaces(self) -> List[str]: ...
    @property
    def map_names(self) -> List[str]: ...
    def map(self, name: str) -> TextureMap: ...
    @property
    def maps(self) -> Dict[str, TextureMap]: ...
    def set_map(self, name: str, values: numpy.typing.ArrayLike, mask: Optional[numpy.typing.ArrayLike] = ...,
                polygons: Optional[numpy.typing.ArrayLike] = ..., points: Optional[numpy.typing.ArrayLike] = ...,
                corner_values: Optional[numpy.typing.ArrayLike] = ...) -> None: ...
