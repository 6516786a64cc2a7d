"""The orbtools package against orbhost itself: the same documents and output bytes for the same
inputs, the exceptions of statuses 1 and 2, runs over many files, threads, sessions, and the
keywords and help made from orbhost's own tables. Run by CTest with the build's package on
PYTHONPATH; ORB_SOURCE_DIR names the checkout, ORB_TEST_MODULE the misbehaving test module."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import numpy

import orbtools

# In the sanitizer build the interpreter is started with the sanitizers' runtime preloaded (which
# ORB_PRELOADED_RUNTIME names), for the extension; orbhost, started from here, carries its own
# and must not get a second one.
if os.environ.get("ORB_PRELOADED_RUNTIME"):
    os.environ.pop("LD_PRELOAD", None)

SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SEEDS = os.path.join(SOURCE, "tests", "fuzz", "seeds")
LWO = os.path.join(SEEDS, "lwo", "example.lwo")
OBJ = os.path.join(SEEDS, "obj", "example.obj")
TEST_MODULE = os.environ.get("ORB_TEST_MODULE")


def orbhost(*arguments):
    """orbhost's status, its document (or None) and its stderr."""
    module = [] if arguments[0] == "info" else ["--module=" + orbtools.MODULE]
    done = subprocess.run([orbtools.ORBHOST, *arguments, *module], capture_output=True, stdin=subprocess.DEVNULL)
    out = done.stdout.decode().strip()
    return done.returncode, (json.loads(out) if out else None), done.stderr.decode()


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def outcome(call):
    """The result a call returns, or the one its exception carries, and the exception's class."""
    try:
        return call(), None
    except orbtools.OrbtoolsError as e:
        return e.result, type(e)


EXPECTED_ERROR = {0: None, 3: None, 1: orbtools.ModuleFault, 2: orbtools.BadInput}


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="orbtools-test-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, *names):
        return os.path.join(self.folder, *names)


class SameAsOrbhost(Folder):
    # Every server of `orbhost run`, options and refusals among them: (server, keywords, the
    # same as command line arguments).
    CASES = [
        ("UV_RotX", {"points": "all"}, ["--points", "all"]),
        ("UV_RotY", {"points": [0, 1, 2, 3]}, ["--points", "0,1,2,3"]),
        ("UV_GetLength", {"points": [0, 1]}, ["--points", "0,1"]),
        ("UV_GetAngle", {"points": [0, 1]}, ["--points", "0,1"]),
        ("RoundUVValue", {"points": "all", "resolution": 64, "axis": "u", "snap": "centre"},
         ["--points", "all", "--resolution", "64", "--axis", "u", "--snap", "centre"]),
        ("UV_SetAlign", {"points": [0, 1], "mode": "uv", "u": 25.0, "v": 75.0, "clipboard": True},
         ["--points", "0,1", "--mode", "uv", "--u", "25", "--v", "75", "--clipboard"]),
        ("UV_XSymmetrize", {"points": "all", "centre": 0.4}, ["--points", "all", "--centre", "0.4"]),
        ("UV_YSymmetrize", {"points": "all", "center": 0.5}, ["--points", "all", "--center", "0.5"]),
        ("UV_Sym_Pol", {"polygons": "all", "mirror_axis": "y", "uv_axis": "v"},
         ["--polygons", "all", "--mirror-axis", "y", "--uv-axis", "v"]),
        ("UV_Sym_Pol", {"polygons": "all"}, ["--polygons", "all"]),  # no change: 3
        # Refused: nothing selected, a value not among the option's, another command's option,
        # a number that is not finite, a map the file lacks, a server the module lacks.
        ("UV_RotX", {}, []),
        ("UV_SetAlign", {"points": "all", "mode": "sideways"}, ["--points", "all", "--mode", "sideways"]),
        ("UV_RotX", {"points": "all", "resolution": 64}, ["--points", "all", "--resolution", "64"]),
        ("UV_SetAlign", {"points": "all", "u": float("inf")}, ["--points", "all", "--u", "inf"]),
        ("UV_RotX", {"points": "all", "map": "Nowhere"}, ["--points", "all", "--map", "Nowhere"]),
        ("UV_Nothing", {"points": "all"}, ["--points", "all"]),
    ]

    def test_every_server_gives_orbhosts_document_and_bytes(self):
        for server, keywords, arguments in self.CASES:
            for mesh in (LWO, OBJ):
                with self.subTest(server=server, keywords=keywords, mesh=os.path.basename(mesh)):
                    name = "out" + os.path.splitext(mesh)[1]
                    os.makedirs(self.path("py"), exist_ok=True)
                    os.makedirs(self.path("cli"), exist_ok=True)
                    mine = self.path("py", name)
                    theirs = self.path("cli", name)
                    result, error = outcome(lambda: orbtools.run(server, mesh, output=mine, **keywords))
                    status, document, log = orbhost("run", server, "--mesh", mesh, "-o", theirs, "--json",
                                                    *arguments)
                    self.assertEqual(int(result.status), status)
                    self.assertIs(error, EXPECTED_ERROR[status])
                    if document is not None:
                        document = json.loads(json.dumps(document).replace(theirs, mine))
                    self.assertEqual(result.document, document)
                    self.assertEqual(result.log, log.replace(theirs, mine))
                    self.assertEqual(os.path.exists(mine), os.path.exists(theirs))
                    if os.path.exists(theirs):
                        with open(mine, "rb") as a, open(theirs, "rb") as b:
                            self.assertEqual(a.read(), b.read())
                        os.remove(mine)
                        os.remove(theirs)

    def test_the_tool_gives_orbhosts_document_and_bytes(self):
        cases = [
            ({"mark": (0.1, 0.1), "apply": (0.3, 0.1)}, ["--mark", "0.1,0.1", "--apply", "0.3,0.1"]),
            ({"mark": [(0.1, 0.1), (0.3, 0.5)], "apply": "0.5,0.1", "axis": "v", "accept": True},
             ["--mark", "0.1,0.1", "--mark", "0.3,0.5", "--apply", "0.5,0.1", "--axis", "v", "--accept"]),
            ({"centre_at": (0.5, 0.5), "pick_radius": 0.001}, ["--centre-at", "0.5,0.5", "--pick-radius", "0.001"]),
            ({"apply": (0.99, 0.99)}, ["--apply", "0.99,0.99"]),  # no handle in reach: 2
        ]
        for keywords, arguments in cases:
            with self.subTest(keywords=keywords):
                mine, theirs = self.path("py.lwo"), self.path("cli.lwo")
                result, error = outcome(lambda: orbtools.tool(LWO, output=mine, **keywords))
                status, document, _ = orbhost("tool", "--mesh", LWO, "-o", theirs, "--json", *arguments)
                self.assertEqual((int(result.status), error), (status, EXPECTED_ERROR[status]))
                self.assertEqual(json.dumps(result.document).replace(mine, theirs), json.dumps(document))
                if os.path.exists(theirs):
                    with open(mine, "rb") as a, open(theirs, "rb") as b:
                        self.assertEqual(a.read(), b.read())

    def test_info_is_orbhosts(self):
        for mesh in (LWO, OBJ):
            status, document, _ = orbhost("info", "--json", mesh)
            self.assertEqual(status, 0)
            self.assertEqual(orbtools.info(mesh), document["files"][0])
        missing = self.path("missing.lwo")
        with self.assertRaises(orbtools.BadInput) as refused:
            orbtools.info(missing)
        status, document, _ = orbhost("info", "--json", missing)
        self.assertEqual((status, refused.exception.result.document), (2, document))
        self.assertEqual((refused.exception.code, refused.exception.result.file.code), ("read-failed", "read-failed"))


class TypedResult(Folder):
    def test_the_record_typed(self):
        length = orbtools.run("UV_GetLength", LWO, points=[0, 1]).file
        self.assertIs(length.status, orbtools.Status.KEPT)
        self.assertEqual((length.status_word, length.map, length.code, length.error), ("kept", "Texture", None, None))
        self.assertEqual([(m.kind, m.text, m.values, m.value) for m in length.measured],
                         [("clipboard", "0.20000001", [0.20000001], 0.20000001)])
        self.assertEqual(length.messages, [orbtools.Message("info", "0.20000001", "Copied", "measured")])
        # A clipboard of two fields: a number for each.
        aligned = orbtools.run("UV_SetAlign", LWO, points=[0, 1], mode="uv", clipboard=True).file
        self.assertEqual([(m.values, m.value) for m in aligned.measured], [([10.0, 10.0], 10.0)])
        self.assertEqual([m.code for m in aligned.messages], ["values-copied"])
        rounded = orbtools.run("RoundUVValue", LWO, points="all", resolution=64, output=self.path("r.obj")).file
        self.assertEqual(rounded.changes, {"Texture": orbtools.MapChange(shared=14, per_polygon=0)})
        self.assertEqual(rounded.changed, 14)
        self.assertEqual(rounded.written, [orbtools.Written("mesh", self.path("r.obj"))])
        unchanged = orbtools.run("UV_Sym_Pol", LWO, polygons="all").file
        self.assertIs(unchanged.status, orbtools.Status.NO_CHANGE)
        self.assertEqual((unchanged.status_word, unchanged.changes, unchanged.written), ("no change", {}, []))
        picture = orbtools.run("RoundUVValue", LWO, points="all", svg=self.path("r.png")).file
        self.assertEqual(picture.written, [orbtools.Written("png", self.path("r.png"))])

    def test_the_tools_hits_typed(self):
        done = orbtools.tool(LWO, mark=(0.1, 0.1), apply=(0.3, 0.1))
        entries = done.document["files"][0]["hits"]
        self.assertEqual([h.click for h in done.file.hits], ["mark", "apply"])
        for hit, entry in zip(done.file.hits, entries):
            self.assertEqual((list(hit.at), hit.handle, list(hit.uv), hit.shared, hit.per_polygon),
                             (entry["at"], entry["handle"], entry["uv"], entry["refs"]["shared"],
                              entry["refs"]["perPolygon"]))
        self.assertEqual(done.file.hits[0].at, (0.1, 0.1))
        with self.assertRaises(orbtools.BadInput) as far:
            orbtools.tool(LWO, apply=(0.99, 0.99))
        self.assertEqual((far.exception.code, far.exception.result.file.hits), ("click-out-of-reach", []))

    def test_statuses_one_and_two_raise_with_the_result(self):
        with self.assertRaises(orbtools.BadInput) as refused:
            orbtools.run("UV_RotX", self.path("missing.lwo"), points="all")
        self.assertIs(refused.exception.result.file.status, orbtools.Status.BAD_INPUT)
        self.assertEqual((refused.exception.code, refused.exception.result.status_word), ("read-failed", "bad input"))
        self.assertIn("missing.lwo", str(refused.exception))
        with self.assertRaises(orbtools.BadInput) as before:  # refused before any file: no document
            orbtools.run("UV_SetAlign", LWO, points="all", mode="sideways")
        self.assertIsNone(before.exception.result.document)
        self.assertEqual((before.exception.code, before.exception.result.status_word), (None, "bad input"))
        self.assertIn("--mode", str(before.exception))
        with self.assertRaises(orbtools.ModuleFault):
            orbtools.run("UV_RotX", LWO, points="all", module=self.path("no-module.so"))
        if TEST_MODULE:
            with self.assertRaises(orbtools.ModuleFault) as fault:
                orbtools.run("Bad_DoubleDone", LWO, points="all", module=TEST_MODULE)
            self.assertIs(fault.exception.result.file.status, orbtools.Status.FAULT)
            self.assertEqual(fault.exception.code, "host-violation")
            self.assertTrue(any("host violation" in n for n in fault.exception.result.file.notes))

    def test_keywords_refused_as_python_refuses_them(self):
        with self.assertRaises(TypeError):
            orbtools.run("UV_RotX", LWO, pointz="all")
        with self.assertRaises(TypeError):
            orbtools.run("UV_RotX", LWO, points="all", in_place="yes")


class Journals(Folder):
    def test_a_report_then_a_resume_as_orbhost(self):
        mesh = self.path("a.lwo")
        shutil.copyfile(LWO, mesh)
        journal, out = self.path("journal.jsonl"), self.path("out.lwo")
        keywords = dict(points="all", resolution=64, output=out, report=journal, resume=journal)
        first = orbtools.run("RoundUVValue", mesh, **keywords)
        self.assertFalse(first.file.skipped)
        with open(journal, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f]
        self.assertEqual([(line["input"], line["status"]) for line in lines], [(mesh, 0)])
        # Again: done in the journal, so not run, and the same document as orbhost's resume.
        again = orbtools.run("RoundUVValue", mesh, progress=True, **keywords)
        self.assertEqual((again.file.skipped, again.file.status, again.file.changes),
                         (True, orbtools.Status.KEPT, first.file.changes))
        self.assertIn("files_skipped=1\n", again.log)  # the progress blocks, in the log
        self.assertTrue(again.log.endswith("progress=end\n"))
        status, document, _ = orbhost("run", "RoundUVValue", mesh, "--points", "all", "--resolution", "64", "-o", out,
                                      "--report", journal, "--resume", journal, "--json")
        self.assertEqual((status, again.document), (0, document))
        # Another input's bytes: run again, and journalled.
        shutil.copyfile(OBJ, mesh)
        with self.assertRaises(orbtools.BadInput):  # an OBJ's bytes are no LWO2 file
            orbtools.run("RoundUVValue", mesh, **keywords)
        with open(journal, encoding="utf-8") as f:
            self.assertEqual([json.loads(line)["status"] for line in f], [0, 2])
        # no_change_ok: the run's status 3 returns as 0, the file's stays 3.
        calm = orbtools.run("UV_Sym_Pol", LWO, polygons="all", no_change_ok=True)
        self.assertEqual((calm.status, calm.file.status), (orbtools.Status.KEPT, orbtools.Status.NO_CHANGE))
        with self.assertRaises(TypeError):  # a mesh in memory has no file bytes for the journal
            orbtools.run("RoundUVValue", orbtools.Mesh.read(LWO), points="all", report=journal)


class Schema(Folder):
    def test_documents_match_the_schema(self):
        import jsonschema
        schema = json.loads(read_text(os.path.join(SOURCE, "docs", "result.schema.json")))
        validator = jsonschema.Draft202012Validator(schema)
        calls = [
            lambda: orbtools.run("UV_GetLength", LWO, points=[0, 1]),
            lambda: orbtools.run("RoundUVValue", OBJ, points="all", output=self.path("r.obj"), svg=self.path("r.svg")),
            lambda: orbtools.run("UV_RotX", self.path("missing.lwo"), points="all"),
            lambda: orbtools.tool(LWO, mark=(0.1, 0.1), apply=(0.3, 0.1)),
            lambda: orbtools.run("RoundUVValue", orbtools.Mesh.read(LWO), points="all"),
            lambda: orbtools.run("UV_RotX", [LWO, OBJ], points="all", jobs=2),
        ]
        for i, call in enumerate(calls):
            with self.subTest(call=i):
                result, _ = outcome(call)
                self.assertEqual(list(validator.iter_errors(result.document)), [])
                self.assertEqual(result.document["statusWord"], result.status_word)
        entry = jsonschema.Draft202012Validator({"$defs": schema["$defs"], "$ref": "#/$defs/infoFile"})
        for mesh in (LWO, OBJ):
            with self.subTest(info=os.path.basename(mesh)):
                self.assertEqual(list(entry.iter_errors(orbtools.info(mesh))), [])


class Tables(unittest.TestCase):
    def long_options(self, verb):
        done = subprocess.run([orbtools.ORBHOST, verb, "--help"], capture_output=True, text=True)
        names = set(re.findall(r"(?<![\w-])--([a-z][a-z0-9-]*)", done.stdout.split("Exit status")[0]))
        return {n.replace("-", "_") for n in names} - {"help", "mesh", "json"}

    def test_every_option_of_orbhost_has_its_keyword(self):
        for verb, keywords in (("run", orbtools.run_keywords()), ("tool", orbtools.tool_keywords())):
            with self.subTest(verb=verb):
                options = self.long_options(verb)
                self.assertTrue({"points", "map", "output_dir", "jobs"} <= options)
                self.assertEqual(options - set(keywords), set())

    def test_help_lists_the_servers_and_their_options(self):
        text = orbtools.run.__doc__
        for server in orbtools.servers():
            self.assertIn(server["name"], text)
            for option in server["options"]:
                self.assertIn(option["name"].lstrip("-").replace("-", "_") + "=", text)
        self.assertIn(subprocess.run([orbtools.ORBHOST, "run", "--help"], capture_output=True,
                                     text=True).stdout.split("\nSERVER is")[1][:300], text)


class Documented(Folder):
    def test_the_stubs_name_every_keyword(self):
        import ast
        stubs = ast.parse(read_text(os.path.join(SOURCE, "python", "orbtools", "__init__.pyi")))
        typed = {node.name: {a.arg for a in node.args.kwonlyargs} for node in stubs.body
                 if isinstance(node, ast.FunctionDef)}
        self.assertEqual(typed["run"], set(orbtools.run_keywords()))
        self.assertEqual(typed["tool"], set(orbtools.tool_keywords()))

    def test_the_pipeline_of_the_docs(self):
        text = read_text(os.path.join(SOURCE, "docs", "python.md"))
        script = text.split("## A pipeline")[1].split("```python\n")[1].split("```")[0]
        with open(self.path("pipeline.py"), "w") as f:
            f.write(script)
        os.makedirs(self.path("meshes"))
        for source, name in ((LWO, "a.lwo"), (OBJ, "b.obj")):
            shutil.copyfile(source, self.path("meshes", name))
        with open(self.path("meshes", "broken.lwo"), "wb") as f:
            f.write(b"FORM\0\0\0\4LWO2")
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(orbtools.__file__)))
        command = [sys.executable, self.path("pipeline.py"), self.path("meshes"), self.path("out")]
        if os.environ.get("ORB_PRELOADED_RUNTIME"):  # the interpreter with it, the script's orbhost without
            env["LD_PRELOAD"] = os.environ["ORB_PRELOADED_RUNTIME"]
            command[1:1] = ["-c", "import os, runpy, sys; os.environ.pop('LD_PRELOAD'); sys.argv = sys.argv[1:]; "
                                  "runpy.run_path(sys.argv[0], run_name='__main__')"]
        done = subprocess.run(command, capture_output=True, text=True, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), 4)
        self.assertRegex(lines[0], r"a\.lwo: kept: changed Texture \d+$")
        self.assertRegex(lines[1], r"broken\.lwo: failed: ")
        self.assertRegex(lines[2], r"b\.obj: kept: changed Texture \d+$")
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["a.lwo", "b.obj"])


class ManyFiles(Folder):
    def test_several_files_with_jobs_as_orbhost(self):
        inputs = []
        for i, mesh in enumerate([LWO, OBJ, LWO, self.path("missing.obj")]):
            inputs.append(self.path("in", f"m{i}" + os.path.splitext(mesh)[1]))
            os.makedirs(self.path("in"), exist_ok=True)
            if os.path.exists(mesh):
                shutil.copyfile(mesh, inputs[-1])
        with self.assertRaises(orbtools.BadInput) as worst:  # the missing file's status is the worst
            orbtools.run("RoundUVValue", inputs, points="all", resolution=128, output_dir=self.path("py"), jobs=2)
        result = worst.exception.result
        status, document, _ = orbhost("run", "RoundUVValue", *inputs, "--points", "all", "--resolution", "128",
                                      "--output-dir", self.path("cli"), "-j", "2", "--json")
        self.assertEqual(int(result.status), status)
        self.assertEqual(json.dumps(result.document).replace(self.path("py"), self.path("cli")), json.dumps(document))
        self.assertEqual([int(f.status) for f in result.files], [0, 0, 0, 2])
        for name in sorted(os.listdir(self.path("cli"))):
            with open(self.path("py", name), "rb") as a, open(self.path("cli", name), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def grid(self, side=300):
        """An OBJ grid large enough that a run lasts while another thread does something."""
        lines = [f"v {i} {j} 0" for j in range(side + 1) for i in range(side + 1)]
        lines += [f"vt {i / side} {j / side}" for j in range(side + 1) for i in range(side + 1)]
        for j in range(side):
            for i in range(side):
                a = j * (side + 1) + i + 1
                lines.append(f"f {a}/{a} {a + 1}/{a + 1} {a + side + 2}/{a + side + 2} {a + side + 1}/{a + side + 1}")
        with open(self.path("grid.obj"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return self.path("grid.obj")

    def test_threads_run_files_side_by_side(self):
        self.grid()

        # One run while a thread counts: the count goes on in the middle of the native call, so
        # the interpreter's lock was let go (the ends of the bracket may hold Python's own work).
        ticks, inside = [], []
        stop = threading.Event()
        call = orbtools._core.call

        def timed(*arguments):
            start = time.monotonic()
            done = call(*arguments)
            inside.append((start, time.monotonic()))
            return done

        def count():
            while not stop.is_set():
                ticks.append(time.monotonic())

        orbtools._core.call = timed
        self.addCleanup(setattr, orbtools._core, "call", call)
        counter = threading.Thread(target=count)
        counter.start()
        expected = orbtools.run("RoundUVValue", self.path("grid.obj"), points="all", resolution=64).document
        stop.set()
        counter.join()
        orbtools._core.call = call
        (a, b), = inside
        quarter = (b - a) / 4
        self.assertGreater(len([t for t in ticks if a + quarter < t < b - quarter]), 100)

        # Runs from several threads at once each give the one run's document.
        results = []
        runs = [threading.Thread(target=lambda: results.append(
            orbtools.run("RoundUVValue", self.path("grid.obj"), points="all", resolution=64))) for _ in range(3)]
        for t in runs:
            t.start()
        for t in runs:
            t.join()
        self.assertEqual([r.document for r in results], [expected] * 3)


    def test_a_mesh_being_run_on_is_refused_to_other_threads(self):
        mesh = orbtools.Mesh.read(self.grid())
        refused = []
        run = threading.Thread(target=orbtools.run, args=("RoundUVValue", mesh),
                               kwargs={"points": "all", "resolution": 64})
        run.start()
        while run.is_alive():
            try:
                mesh.map("Texture")
            except RuntimeError as e:
                refused.append(str(e))
        run.join()
        self.assertIn("the mesh is being run on in another thread", refused)
        self.assertEqual(mesh.map("Texture").values[1].tolist(), [0.0, 0.0])  # 1/300 rounded to 1/64


class Sessions(Folder):
    def output(self, run, name, **keywords):
        run("RoundUVValue", LWO, points="all", output=self.path(name), **keywords)
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_a_session_remembers_a_panel_choice_and_fresh_calls_do_not(self):
        coarse = self.output(orbtools.run, "coarse.lwo", resolution=64)
        default = self.output(orbtools.run, "default.lwo")
        self.assertNotEqual(coarse, default)
        with orbtools.Session() as session:
            self.assertEqual(self.output(session.run, "s1.lwo", resolution=64), coarse)
            # Outside the session, at the same time: a fresh module, its default.
            self.assertEqual(self.output(orbtools.run, "fresh.lwo"), default)
            self.assertEqual(self.output(session.run, "s2.lwo"), coarse)  # remembered
        with orbtools.Session() as other:
            self.assertEqual(self.output(other.run, "o.lwo"), default)

    def test_a_session_on_meshes_in_memory(self):
        meshes = [orbtools.Mesh.read(LWO) for _ in range(3)]
        with orbtools.Session() as session:
            session.run("RoundUVValue", meshes[0], points="all", resolution=64)
            session.run("RoundUVValue", meshes[1], points="all")
        orbtools.run("RoundUVValue", meshes[2], points="all")
        values = [m.map("Texture").values.tolist() for m in meshes]
        self.assertEqual(values[1], values[0])
        self.assertNotEqual(values[2], values[0])


def corner_values(mesh):
    """The value each corner of each polygon shows: its own, else its point's shared one."""
    texture = mesh.map(mesh.map_names[0])
    own = {(g, p): tuple(v) for g, p, v in zip(texture.polygons.tolist(), texture.points.tolist(),
                                                 texture.corner_values.tolist())}
    offsets = mesh.polygon_offsets
    return {(g, int(p)): own.get((g, int(p)), tuple(texture.values[p].tolist()))
            for g in range(len(offsets) - 1) for p in mesh.polygon_points[offsets[g]:offsets[g + 1]]}


class Meshes(Folder):
    SEED_FILES = sorted(os.path.join(SEEDS, kind, name) for kind in ("lwo", "obj")
                        for name in os.listdir(os.path.join(SEEDS, kind)))

    def bytes_of(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_read_and_write_back_is_byte_identical(self):
        for path in self.SEED_FILES:
            with self.subTest(path=os.path.basename(path)):
                out = self.path("same" + os.path.splitext(path)[1])
                orbtools.Mesh.read(path).write(out)
                self.assertEqual(self.bytes_of(out), self.bytes_of(path))

    def test_a_server_on_a_mesh_gives_orbhosts_document_and_bytes(self):
        for server, keywords, arguments in SameAsOrbhost.CASES:
            for path in (LWO, OBJ):
                with self.subTest(server=server, keywords=keywords, mesh=os.path.basename(path)):
                    extension = os.path.splitext(path)[1]
                    mine, theirs = self.path("mine" + extension), self.path("theirs" + extension)
                    mesh = orbtools.Mesh.read(path)
                    result, error = outcome(lambda: orbtools.run(server, mesh, **keywords))
                    # The run on the mesh is orbhost's on its file with no output asked: the same
                    # document, key for key, and the same lines.
                    status, document, log = orbhost("run", server, "--mesh", path, "--json", *arguments)
                    self.assertEqual((int(result.status), error), (status, EXPECTED_ERROR[status]))
                    self.assertEqual(result.document, document)
                    self.assertEqual(result.log, log)
                    orbhost("run", server, "--mesh", path, "-o", theirs, "--json", *arguments)
                    mesh.write(mine)
                    # Edited as orbhost's output where it wrote one, else as it was read.
                    self.assertEqual(self.bytes_of(mine), self.bytes_of(theirs if os.path.exists(theirs) else path))
                    for written in (mine, theirs):
                        if os.path.exists(written):
                            os.remove(written)

    def test_the_tool_on_a_mesh_and_a_mesh_run_twice(self):
        mesh = orbtools.Mesh.read(LWO)
        orbtools.tool(mesh, mark=(0.1, 0.1), apply=(0.3, 0.1))
        orbhost("tool", "--mesh", LWO, "-o", self.path("tool.lwo"), "--mark", "0.1,0.1", "--apply", "0.3,0.1")
        mesh.write(self.path("mine.lwo"))
        self.assertEqual(self.bytes_of(self.path("mine.lwo")), self.bytes_of(self.path("tool.lwo")))
        # The selection of one run does not carry into the next: each meets the mesh as a file.
        orbtools.run("UV_RotX", mesh, points="all")
        with self.assertRaises(orbtools.BadInput):
            orbtools.run("UV_RotX", mesh)

    def test_positions_are_a_view_the_rest_copies(self):
        mesh = orbtools.Mesh.read(OBJ)
        positions = mesh.positions
        self.assertEqual(positions.shape, (15, 3))
        self.assertTrue(numpy.shares_memory(positions, mesh.positions))
        self.assertEqual(positions[1].tolist(), [-1, 0, 0])
        with self.assertRaises(ValueError):  # runs and writes back change UV values only
            positions[0] = (-2.5, 0, 0)
        texture = mesh.map("Texture")
        self.assertEqual((texture.values.dtype, texture.values.shape, texture.mask.dtype), (numpy.float32, (15, 2), bool))
        texture.values[:] = 0  # a copy: the mesh keeps its values
        self.assertNotEqual(mesh.map("Texture").values.tolist(), texture.values.tolist())
        orbtools.run("RoundUVValue", mesh, points="all")
        self.assertTrue(numpy.shares_memory(positions, mesh.positions))  # a run keeps the points
        del mesh  # the view keeps the mesh's points alive
        self.assertEqual(positions[1].tolist(), [-1, 0, 0])
        self.assertEqual(orbtools.Mesh.read(OBJ).polygon_offsets.tolist(), list(range(0, 33, 4)))

    def test_a_mesh_from_arrays_written_as_lwo_and_obj_reads_back(self):
        # A trimesh-like set: triangles, one UV per vertex, one corner with a value of its own.
        positions = numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], dtype=numpy.float64)
        faces = numpy.array([[0, 1, 2], [0, 2, 3]], dtype=numpy.uint32)
        uv = numpy.array([[0, 0], [1, 0], [1, 1], [0, 1]], dtype=numpy.float32)
        offsets = numpy.arange(0, faces.size + 1, 3)
        own = {"polygons": [1], "points": [3], "corner_values": numpy.array([[0.25, 0.75]], dtype=numpy.float32)}
        mesh = orbtools.Mesh.from_arrays(positions, faces.ravel(), offsets, maps={"UV": dict(values=uv, **own)})
        for extension in (".lwo", ".obj"):
            with self.subTest(extension=extension):
                mesh.write(self.path("made" + extension))
                back = orbtools.Mesh.read(self.path("made" + extension))
                self.assertEqual(back.positions.tolist(), positions.tolist())
                # OBJ keeps its polygons' corners in the other turning order (meshio/handedness.h).
                self.assertEqual(sorted(map(sorted, numpy.split(back.polygon_points, back.polygon_offsets[1:-1]))),
                                 sorted(map(sorted, faces.tolist())))
                # Each corner shows the value written (OBJ shares the values its own way).
                self.assertEqual(corner_values(back), corner_values(mesh))
                info = orbtools.info(self.path("made" + extension))
                self.assertEqual((info["points"], info["polygons"]), (4, 2))
        # Its first map is the current one, as a file's is: a run edits it. Having no file, it is
        # "memory" in the document.
        done = orbtools.run("UV_SetAlign", mesh, points=[0, 1], mode="u", u=50.0).file
        self.assertEqual((done.input, done.map, done.changes),
                         ("memory", "UV", {"UV": orbtools.MapChange(shared=2, per_polygon=0)}))

    def test_arrays_refused(self):
        square = numpy.zeros((4, 3))
        for positions, points, offsets in [
            (numpy.zeros((4, 2)), [0, 1, 2], [0, 3]),  # not (n, 3)
            (square, [0, 1, 2], [0, 2]),            # offsets do not end at the count
            (square, [0, 1, 4], [0, 3]),            # a point beyond the positions
            (square, [0, 1, 2, 3], [0, 3, 2, 4]),   # decreasing offsets
        ]:
            with self.subTest(points=points, offsets=offsets), self.assertRaises(ValueError):
                orbtools.Mesh.from_arrays(positions, points, offsets)
        mesh = orbtools.Mesh.from_arrays(square, [0, 1, 2, 3], [0, 4])
        with self.assertRaises(ValueError):
            mesh.set_map("UV", numpy.zeros((3, 2)))  # one value per point
        with self.assertRaises(ValueError):
            mesh.set_map("UV", numpy.zeros((4, 2)), polygons=[0], points=[5], corner_values=[[0, 0]])
        with self.assertRaises(ValueError):  # never over the file read unless asked
            orbtools.Mesh.read(LWO).write(LWO)


if __name__ == "__main__":
    unittest.main()
