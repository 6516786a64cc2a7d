"""Orbtools from Python: the module's servers run on mesh files as ``orbhost`` runs them.

``run(server, path, ...)`` runs one server of the module on a mesh file (LWO2 or OBJ) with the
options of ``orbhost run`` as keyword arguments, ``tool(path, ...)`` plays the UV symmetry tool
as ``orbhost tool`` does, and ``info(path)`` tells what a mesh file holds: the file's entry of
``orbhost info --json``'s document. Each call meets a freshly loaded module, as each file of a batch
run does; ``Session()`` keeps one loaded module across its calls, as one Modeler session does.

A run returns a ``RunResult``: orbhost's result document (schema ``orbhost-result/1``) and,
per file, a typed ``FileResult``: its ``Status`` and status word, the code and text of its
refusal, the module's messages with their codes, the values it measured, the tool's hits, the
values it changed in each map and the files it wrote. Status 1 (the module misbehaved) raises
``ModuleFault`` and status 2 (bad input) raises ``BadInput``; both carry the result and the
failing file's code. Status 3 (no change) returns.
"""

from __future__ import annotations

import dataclasses
import enum
import inspect
import json
import os
import shutil
import subprocess
import tempfile
import threading
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

from . import _core, _paths

__all__ = [
    "Status", "Message", "Measured", "Hit", "MapChange", "Written", "FileResult", "RunResult",
    "OrbtoolsError", "ModuleFault", "BadInput", "NotRun",
    "run", "tool", "info", "servers", "run_keywords", "tool_keywords", "Session",
    "MODULE", "ORBHOST",
]

#: The module file the package loads, and the orbhost program it runs several files with.
MODULE: str = _paths.MODULE
ORBHOST: str = _paths.ORBHOST

PathLike = Union[str, "os.PathLike[str]"]


class Status(enum.IntEnum):
    """The exit status of a file's run, as orbhost's."""

    KEPT = 0        #: the command kept its edit (or reported a result)
    FAULT = 1       #: the module misbehaved
    BAD_INPUT = 2   #: bad input: refused before or while running
    NO_CHANGE = 3   #: the command ended without a change
    NOT_RUN = 4     #: a run over many files could not start this file's child


def _status(value: int) -> Union[Status, int]:
    """The Status, or the number itself for a stopped file (128 + the signal's number)."""
    try:
        return Status(value)
    except ValueError:
        return value


_WORDS = {0: "kept", 1: "fault", 2: "bad input", 3: "no change", 4: "not run"}


def _status_word(value: int) -> str:
    """The word orbhost's document gives a status."""
    if value in _WORDS:
        return _WORDS[value]
    return "stopped" if 128 < value <= 192 else f"status {value}"


@dataclasses.dataclass(frozen=True)
class Message:
    """A message the host showed: its kind ("info", "warning", "error"), its two lines, and its
    code (docs/result-document.md, "Codes": "measured", "no-texture-map", ...)."""

    kind: str
    first: Optional[str]
    second: Optional[str]
    code: Optional[str] = None


@dataclasses.dataclass(frozen=True)
class Measured:
    """A value the run showed ("clipboard": what the command copied, "angle": the rotation's
    angle): its text as orbhost prints it and its numbers, one per comma-separated field of the
    text, None where the field is no finite number (``nan``)."""

    kind: str
    text: str
    values: List[Optional[float]]

    @property
    def numbers(self) -> List[float]:
        """The finite numbers of the text."""
        return [v for v in self.values if v is not None]

    @property
    def value(self) -> Optional[float]:
        """The first field's number, or None."""
        return self.values[0] if self.values else None


@dataclasses.dataclass(frozen=True)
class Hit:
    """A click of the tool that hit a handle: the click ("mark", "apply", "centre-at") and where
    (U, V), the handle's index and its value as the tool collected it, and the values it groups."""

    click: str
    at: Tuple[float, float]
    handle: int
    uv: Tuple[float, float]
    shared: int
    per_polygon: int


@dataclasses.dataclass(frozen=True)
class MapChange:
    """Values of one texture map that differ after the run."""

    shared: int       #: points' shared values
    per_polygon: int  #: polygons' own values that differ, appeared or went

    @property
    def total(self) -> int:
        return self.shared + self.per_polygon


@dataclasses.dataclass(frozen=True)
class Written:
    """A file the run wrote: its kind ("mesh", "svg" or "png", a picture by its real kind) and
    its name."""

    kind: str
    path: str


@dataclasses.dataclass(frozen=True)
class FileResult:
    """One input file's run: the entry of orbhost's result document, typed. ``code`` and
    ``error`` tell why it was refused or failed (both None when it was neither); ``map`` is the
    texture map it worked on; ``skipped`` is true for a file a resume left as its journal has it."""

    input: str
    status: Union[Status, int]
    messages: List[Message]
    measured: List[Measured]
    notes: List[str]
    error: Optional[str]
    changes: Dict[str, MapChange]
    written: List[Written]
    status_word: str = ""
    map: Optional[str] = None
    code: Optional[str] = None
    hits: List[Hit] = dataclasses.field(default_factory=list)
    skipped: bool = False

    @property
    def changed(self) -> int:
        """Values changed in all maps together."""
        return sum(c.total for c in self.changes.values())

    @classmethod
    def from_document(cls, entry: Dict[str, Any]) -> "FileResult":
        """The entry of a file in an ``orbhost-result/1`` document (of run, tool or draw; an
        info entry gives its head: input, status, code and error)."""
        def pair(value: Sequence[float]) -> Tuple[float, float]:
            return (float(value[0]), float(value[1]))

        def number(value: Any) -> Optional[float]:
            return None if value is None else float(value)

        return cls(
            input=entry["input"],
            status=_status(entry["status"]),
            status_word=entry.get("statusWord", _status_word(entry["status"])),
            map=entry.get("map"),
            code=entry.get("code"),
            error=entry.get("error"),
            messages=[Message(m["kind"], m.get("first"), m.get("second"), m.get("code"))
                      for m in entry.get("messages", [])],
            measured=[Measured(r["kind"], r["text"], [number(v) for v in r["values"]])
                      for r in entry.get("results", [])],
            hits=[Hit(h["click"], pair(h["at"]), h["handle"], pair(h["uv"]), h["refs"]["shared"],
                      h["refs"]["perPolygon"]) for h in entry.get("hits", [])],
            notes=list(entry.get("notes", [])),
            changes={c["map"]: MapChange(c["shared"], c["perPolygon"]) for c in entry.get("changed", [])},
            written=[Written(w["kind"], w["path"]) for w in entry.get("written", [])],
            skipped=bool(entry.get("skipped", False)),
        )


@dataclasses.dataclass(frozen=True)
class RunResult:
    """A run over one file or many: the worst status, each file's result, orbhost's lines on
    stderr (``log``) and the result document as orbhost --json prints it (``document``; None
    when the options were refused before any file ran)."""

    command: str
    server: str
    status: Union[Status, int]
    files: List[FileResult]
    log: str
    document: Optional[Dict[str, Any]]

    @property
    def status_word(self) -> str:
        """The status's word, as the document's ``statusWord`` ("kept", "bad input", ...)."""
        if self.document is not None and "statusWord" in self.document:
            return self.document["statusWord"]
        return _status_word(int(self.status))

    @property
    def file(self) -> FileResult:
        """The one file's result of a run over one file."""
        if len(self.files) != 1:
            raise ValueError(f"the run has {len(self.files)} files")
        return self.files[0]


class OrbtoolsError(Exception):
    """A run that did not end in status 0 or 3; ``result`` holds what it did, ``code`` the code
    of the first file that failed or was refused ("read-failed", "host-violation", ...; None
    when the options were refused before any file ran)."""

    def __init__(self, result: RunResult):
        self.result = result
        self.code: Optional[str] = next((f.code for f in result.files if f.code), None)
        reason = next((f"{f.input}: {f.error}" for f in result.files if f.error), None)
        if reason is None:
            lines = [line for line in result.log.splitlines() if line.strip()]
            reason = lines[-1] if lines else f"status {int(result.status)}"
        super().__init__(reason)


class ModuleFault(OrbtoolsError):
    """Status 1: the module misbehaved (it broke a rule of the host, or could not be loaded)."""


class BadInput(OrbtoolsError):
    """Status 2: bad input (an option's value, a file that cannot be read, nothing selected...)."""


class NotRun(OrbtoolsError):
    """Status 4 or a stopped run: some file of a run over many never ran to its end."""


def _raise_or_return(result: RunResult) -> RunResult:
    if result.status == Status.FAULT:
        raise ModuleFault(result)
    if result.status == Status.BAD_INPUT:
        raise BadInput(result)
    if result.status not in (Status.KEPT, Status.NO_CHANGE):
        raise NotRun(result)
    return result


# --- The keywords, made from orbhost's own command line ---------------------------------

@dataclasses.dataclass(frozen=True)
class _Keyword:
    option: str       # "--centre"
    flag: bool
    repeatable: bool
    help: str


# Options the call's arguments stand for, or that the package gives itself.
_NOT_KEYWORDS = {"mesh", "json"}


def _keywords(verb: str) -> Dict[str, _Keyword]:
    table: Dict[str, _Keyword] = {}
    for row in _core.options(verb):
        if row["names"][0] in _NOT_KEYWORDS:
            continue
        text = "Module to load (default: orbtools.MODULE)" if row["names"][0] == "module" else row["help"]
        keyword = _Keyword("--" + row["names"][0], row["flag"], row["repeatable"], text)
        for name in row["names"]:  # --centre and --center both
            table[name.replace("-", "_")] = keyword
    return table


_RUN_KEYWORDS = _keywords("run")
_TOOL_KEYWORDS = _keywords("tool")


def run_keywords() -> List[str]:
    """The keyword arguments of run(): one for each option of ``orbhost run`` (and one for each
    other spelling of a name), but --mesh (the paths) and --json (always given)."""
    return sorted(_RUN_KEYWORDS)


def tool_keywords() -> List[str]:
    """The keyword arguments of tool(), from ``orbhost tool``'s options likewise."""
    return sorted(_TOOL_KEYWORDS)


def servers() -> List[Dict[str, Any]]:
    """The module's servers as orbhost's table has them: name, summary, whether it is the tool
    (played by tool(), not run()), and its panel options."""
    return _core.servers()


def _numbers(value: Any) -> bool:
    return isinstance(value, (list, tuple)) and len(value) > 0 and all(
        isinstance(v, (int, float)) and not isinstance(v, bool) for v in value)


def _value_text(value: Any) -> str:
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, os.PathLike):
        return os.fspath(value)
    if _numbers(value):
        return ",".join(_value_text(v) for v in value)  # 4,9,2 or U,V
    return str(value)


def _arguments(table: Dict[str, _Keyword], verb: str, options: Dict[str, Any]) -> List[str]:
    arguments: List[str] = []
    for name, value in options.items():
        if value is None or value is False:
            continue
        keyword = table.get(name)
        if keyword is None:
            raise TypeError(f"{verb}() got an unexpected keyword argument '{name}' (orbhost {verb} has no --"
                            f"{name.replace('_', '-')})")
        if keyword.flag:
            if value is not True:
                raise TypeError(f"{verb}(): {name} is a flag: True or False")
            arguments.append(keyword.option)
            continue
        # A list of numbers is one value (points=[4, 9, 2], uv_box=(0, 0, 1, 1), mark=(0.3, 0.5));
        # any other list gives the option once for each of its items.
        if isinstance(value, (list, tuple)) and not _numbers(value):
            if not keyword.repeatable:
                raise TypeError(f"{verb}(): {name} takes one value, not a list")
            values = list(value)
        else:
            values = [value]
        for v in values:
            arguments.append(f"{keyword.option}={_value_text(v)}")  # joined: a value beginning with - stays one
    return arguments


def _paths_of(path_or_paths: Union[PathLike, Sequence[PathLike]]) -> List[str]:
    if isinstance(path_or_paths, (str, os.PathLike)):
        return [os.fspath(path_or_paths)]
    return [os.fspath(p) for p in path_or_paths]


def _many(paths: List[str], options: Dict[str, Any]) -> bool:
    """Whether the run goes over several files: then orbhost runs it, each file in a child of
    its own."""
    if len(paths) != 1 or any(options.get(k) for k in ("mesh_list", "mesh_list0", "shard", "jobs")):
        return True
    return os.path.isdir(paths[0]) or any(c in paths[0] for c in "*?[")


def _result(verb: str, server: str, status: int, out: bytes, err: bytes) -> RunResult:
    log = err.decode("utf-8", "replace")
    document = None
    files: List[FileResult] = []
    text = out.decode("utf-8", "replace").strip()
    if text:
        document = json.loads(text)
        files = [FileResult.from_document(entry) for entry in document.get("files", [])]
    return RunResult(verb, server, _status(status), files, log, document)


def _call(verb: str, server: Optional[str], path_or_paths: Any, table: Dict[str, _Keyword],
          options: Dict[str, Any], module: Optional[str]) -> RunResult:
    if isinstance(path_or_paths, Mesh):
        return _call_mesh(verb, server, path_or_paths, table, options, module)
    paths = _paths_of(path_or_paths)
    arguments = [verb] + ([server] if server is not None else [])
    arguments += [f"--mesh={p}" for p in paths]
    arguments += _arguments(table, verb, options)
    arguments += ["--json", f"--module={module or MODULE}"]
    if _many(paths, options):
        done = subprocess.run([ORBHOST] + arguments, stdin=subprocess.DEVNULL, capture_output=True)
        status, out, err = done.returncode, done.stdout, done.stderr
        if status < 0:  # orbhost ended by a signal: as a shell shows it
            status = 128 - status
    else:
        status, out, err = _core.call(arguments, module or MODULE)
    return _raise_or_return(_result(verb, server or "UV_Sym_Tool", status, out, err))


def _call_mesh(verb: str, server: Optional[str], mesh: "Mesh", table: Dict[str, _Keyword],
               options: Dict[str, Any], module: Optional[str]) -> RunResult:
    many = [k for k in ("mesh_list", "mesh_list0", "shard", "jobs", "output_dir") if options.get(k)]
    if many:
        raise TypeError(f"{verb}(): a Mesh runs alone, without {many[0]}")
    # A journal records and compares the bytes of the file a run read; a mesh in memory may
    # differ from the file it was read from, so a resume could skip it on the file's word.
    journals = [k for k in ("report", "resume") if options.get(k)]
    if journals:
        raise TypeError(f"{verb}(): a Mesh has no file for the journal of {journals[0]}")
    arguments = [verb] + ([server] if server is not None else [])
    arguments += [f"--mesh={mesh.name}"] + _arguments(table, verb, options)
    arguments += ["--json", f"--module={module or MODULE}"]
    status, out, err = mesh._core.run(arguments, module or MODULE)
    return _raise_or_return(_result(verb, server or "UV_Sym_Tool", status, out, err))


def run(server: str, path_or_paths: Union[PathLike, Sequence[PathLike]], **options: Any) -> RunResult:
    # The docstring is made below from orbhost's tables.
    module = options.pop("module", None)
    return _call("run", server, path_or_paths, _RUN_KEYWORDS, options, module)


def tool(path_or_paths: Union[PathLike, Sequence[PathLike]], **options: Any) -> RunResult:
    module = options.pop("module", None)
    return _call("tool", None, path_or_paths, _TOOL_KEYWORDS, options, module)


def info(path: PathLike) -> Dict[str, Any]:
    """What a mesh file holds: the file's entry of ``orbhost info --json FILE``'s document (its
    ``files[0]``): input, status, format, layers, points and polygons, texture maps with their
    shared and per-polygon values and UV bounds, polygon types, surfaces and groups. Raises
    BadInput when the file cannot be read; its result holds the whole document, and its code
    the entry's ("read-failed")."""
    status, out, err = _core.call(["info", "--json", "--", os.fspath(path)], MODULE)
    document = json.loads(out.decode("utf-8", "replace"))
    if status != 0:
        files = [FileResult.from_document(entry) for entry in document.get("files", [])]
        raise BadInput(RunResult("info", "", _status(status), files, err.decode("utf-8", "replace"), document))
    return document["files"][0]


def _keyword_lines(table: Dict[str, _Keyword]) -> str:
    lines = []
    seen = set()
    for name, keyword in table.items():
        if keyword.option in seen:
            continue
        seen.add(keyword.option)
        value = "=True" if keyword.flag else ("=[...]" if keyword.repeatable else "=...")
        names = ", ".join(n + value for n, k in table.items() if k is keyword)
        lines.append(f"  {names}\n      {keyword.option}: {keyword.help}")
    return "\n".join(lines)


run.__doc__ = (
    "Runs SERVER on one mesh file or many, or on a Mesh in memory, as ``orbhost run SERVER``\n"
    "does, and returns a RunResult.\n\n"
    "One path or a Mesh runs in this process (the interpreter's lock released while it runs);\n"
    "several paths, a folder, a pattern, jobs= or shard= run through orbhost, each file in a\n"
    "child process of its own. report=, resume=, progress= and no_change_ok= on one path run in\n"
    "this process too, as orbhost runs one file (not on a Mesh: a journal needs the file's\n"
    "bytes). Status 1 raises ModuleFault, status 2 BadInput (both carry the result and the\n"
    "failing file's code).\n\n"
    "Keyword arguments, one for each option of orbhost run (a flag takes True; an option given\n"
    "more than once takes a list; points= and polygons= take a list of indices or a text):\n"
    + _keyword_lines(_RUN_KEYWORDS) + "\n\n"
    + _core.run_footer()
)
tool.__doc__ = (
    "Plays the UV symmetry tool on one mesh file or many, as ``orbhost tool`` does: the clicks\n"
    "mark=, apply= and centre_at= (a (U, V) pair, or a list of them) with the same pick radius\n"
    "and reports. Returns a RunResult; status 1 raises ModuleFault, status 2 BadInput.\n\n"
    "Keyword arguments, one for each option of orbhost tool:\n"
    + _keyword_lines(_TOOL_KEYWORDS) + "\n\n" + _core.tool_footer()
)


def _signature(leading: List[inspect.Parameter], table: Dict[str, _Keyword]) -> inspect.Signature:
    """What help() and inspect show: the keywords as keyword-only parameters."""
    keywords = [inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY, default=None) for name in table]
    return inspect.Signature(leading + keywords, return_annotation=RunResult)


_POSITIONAL = inspect.Parameter.POSITIONAL_OR_KEYWORD
run.__signature__ = _signature([inspect.Parameter("server", _POSITIONAL, annotation=str),  # type: ignore
                                inspect.Parameter("path_or_paths", _POSITIONAL)], _RUN_KEYWORDS)
tool.__signature__ = _signature([inspect.Parameter("path_or_paths", _POSITIONAL)], _TOOL_KEYWORDS)  # type: ignore


class Session:
    """One loaded module across calls, as one Modeler session keeps it: a panel's choices that
    the module remembers carry from one call to the next. Outside a session each call meets a
    freshly loaded module. The session loads a copy of the module file of its own, so that the
    calls outside it still meet a fresh one. Use it with ``with``, or call close()."""

    def __init__(self, module: Optional[str] = None):
        self._folder = tempfile.mkdtemp(prefix="orbtools-session-")
        self.module = os.path.join(self._folder, os.path.basename(module or MODULE))
        shutil.copyfile(module or MODULE, self.module)
        self._loaded = _core.LoadedModule(self.module)
        self._lock = threading.Lock()

    def run(self, server: str, path: Union[PathLike, "Mesh"], **options: Any) -> RunResult:
        """run() with this session's module, on one file or one Mesh."""
        if not isinstance(path, (str, os.PathLike, Mesh)):
            raise TypeError("a session runs one file at a time")
        with self._lock:
            return _call("run", server, path, _RUN_KEYWORDS, options, self.module)

    def tool(self, path: Union[PathLike, "Mesh"], **options: Any) -> RunResult:
        """tool() with this session's module, on one file or one Mesh."""
        if not isinstance(path, (str, os.PathLike, Mesh)):
            raise TypeError("a session runs one file at a time")
        with self._lock:
            return _call("tool", None, path, _TOOL_KEYWORDS, options, self.module)

    def close(self) -> None:
        """Unloads the module (what it remembered goes with it)."""
        if self._loaded is not None:
            self._loaded.close()
            self._loaded = None
            shutil.rmtree(self._folder, ignore_errors=True)

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass


@dataclasses.dataclass(frozen=True)
class TextureMap:
    """A texture map's values, copied out of the mesh: the shared values (n, 2) float32 with a
    mask of the points that have one, and the per-polygon values as three arrays, one entry per
    value: the polygon, the point, and the value (k, 2) float32."""

    values: Any
    mask: Any
    polygons: Any
    points: Any
    corner_values: Any


class Mesh:
    """A mesh in memory, as the runs read it from a file: positions, polygons, layers, surfaces
    and texture maps. run(server, mesh, ...) and tool(mesh, ...) edit it in place; write() puts
    it into a file with every guarantee of a run's output (a file written over the format it was
    read from keeps every byte that was not edited).

    ``positions`` is a view of the mesh's own array (edits go into the mesh); the polygons,
    layers, surfaces and maps are copies, made on each access, since the mesh keeps them in
    other layouts (set_map() puts a map's values back)."""

    def __init__(self, core: Any):
        self._core = core

    @classmethod
    def read(cls, path: PathLike) -> "Mesh":
        """Reads a mesh file (.lwo, .obj, .gltf, .glb); ValueError with the reader's problem if it cannot."""
        return cls(_core.Mesh.read(os.fspath(path)))

    @classmethod
    def from_arrays(cls, positions: Any, polygon_points: Any, polygon_offsets: Any,
                    maps: Optional[Dict[str, Any]] = None) -> "Mesh":
        """A mesh from arrays: positions (n, 3), each polygon's point indices one after another
        and the offsets where each begins (one more than the polygons, from 0 to the indices'
        count), and maps {name: values (n, 2)} or {name: dict of set_map()'s arguments}. Quads
        of a trimesh or faces of any size: ``offsets = numpy.arange(0, 4 * len(faces) + 1, 4)``."""
        mesh = cls(_core.Mesh.from_arrays(positions, polygon_points, polygon_offsets))
        for name, given in (maps or {}).items():
            if isinstance(given, dict):
                mesh.set_map(name, **given)
            else:
                mesh.set_map(name, given)
        return mesh

    def write(self, path: PathLike, overwrite_input: bool = False) -> None:
        """Writes the mesh (the format from the extension) through a temporary file renamed into
        place; over the file it was read from only with overwrite_input. ValueError when it is
        refused."""
        self._core.write(os.fspath(path), overwrite_input)

    @property
    def path(self) -> str:
        """The file it was read from ("" for one made from arrays)."""
        return self._core.path

    @property
    def name(self) -> str:
        """What the runs' lines and documents call it: its file, or "memory"."""
        return self._core.path or "memory"

    @property
    def format(self) -> str:
        return self._core.format

    @property
    def positions(self) -> Any:
        """(n, 3) float64: a view of the mesh's points."""
        return self._core.positions

    @property
    def polygon_points(self) -> Any:
        """Every polygon's point indices one after another (uint32; a copy)."""
        return self._core.polygons()[0]

    @property
    def polygon_offsets(self) -> Any:
        """Where each polygon begins in polygon_points, and one past the last (uint64; a copy)."""
        return self._core.polygons()[1]

    @property
    def layers(self) -> List[Dict[str, Any]]:
        """The file's layers (none for OBJ): number (as layer= takes it), name, first point and
        count, first polygon and count."""
        return self._core.layers

    @property
    def surfaces(self) -> List[str]:
        """Each polygon's surface (LWO2) or material (OBJ), "" for none; empty when the file
        names none."""
        return self._core.surfaces

    @property
    def map_names(self) -> List[str]:
        return self._core.map_names

    def map(self, name: str) -> TextureMap:
        """The map's values (copies); KeyError for a map the mesh lacks."""
        return TextureMap(**self._core.map(name))

    @property
    def maps(self) -> Dict[str, TextureMap]:
        return {name: self.map(name) for name in self.map_names}

    def set_map(self, name: str, values: Any, mask: Any = None, polygons: Any = None, points: Any = None,
                corner_values: Any = None) -> None:
        """Replaces the map (or adds it, last): shared values (n, 2), those of the points whose
        mask is true (all without a mask), and per-polygon values given as three arrays."""
        self._core.set_map(name, values, mask, polygons, points, corner_values)

    def __repr__(self) -> str:
        positions = self._core.positions
        return f"<orbtools.Mesh {self.name!r}: {len(positions)} points, maps {self.map_names}>"


__all__ += ["Mesh", "TextureMap"]
