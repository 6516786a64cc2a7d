// The package's native half: orbhost's verbs in this process (runner/in_process.h), with the
// interpreter's lock released while a verb runs, and the tables of options and servers that
// the Python half makes its keywords and help from.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meshio/meshfile.h"
#include "meshio/output_plan.h"
#include "runner/batch.h"
#include "runner/batch_tables.h"
#include "runner/help.h"
#include "runner/in_process.h"
#include "runner/module.h"

namespace py = pybind11;

namespace {

// The run goes out as (status, stdout, stderr), the two texts as Python bytes: they pass through
// undecoded, so output that is not valid UTF-8 cannot raise here, and the Python half chooses how
// to decode it.
py::tuple Call(const std::vector<std::string> &arguments, const std::string &defaultModule) {
    // Declared outside the inner scope so that the result outlives it: the tuple and the bytes are
    // Python objects and may only be made once the lock is held again.
    orbhost::InProcessRun run;
    {
        // The arguments were already converted to C++ strings when the call came in, so no Python
        // object is read while other threads run.
        py::gil_scoped_release released;
        run = orbhost::RunInProcess(arguments, defaultModule);
    }
    return py::make_tuple(run.status, py::bytes(run.out), py::bytes(run.err));
}

py::list Options(const std::string &verb) {
    py::list rows;
    for (const orbhost::VerbOption &o : orbhost::VerbOptions(verb)) {
        // A py::dict is a handle on one Python object and append stores a reference to it, so each
        // row needs a dict made within the loop; one declared outside would make every row the
        // last one.
        py::dict row;
        row["names"] = o.names;
        row["flag"] = o.flag;
        row["repeatable"] = o.repeatable;
        row["help"] = o.help;
        rows.append(row);
    }
    return rows;
}

py::list Servers() {
    py::list rows;
    for (const orbhost::ServerDoc &s : orbhost::BatchTables().servers) {
        py::dict row;
        row["name"] = s.name;
        row["summary"] = s.summary;
        row["tool"] = s.tool;
        // Made anew for each server for the same reason as the rows: the finished list is stored
        // by reference, not copied.
        py::list options;
        for (const orbhost::OptionDoc *o : s.options) {
            py::dict option;
            option["name"] = std::string(o->name);
            option["value"] = orbhost::OptionValue(*o);
            option["text"] = orbhost::OptionText(*o);
            options.append(option);
        }
        row["options"] = options;
        rows.append(row);
    }
    return rows;
}

// A module kept loaded: while it lives, every run that loads the same file meets this instance
// and what it remembers, as the commands of one Modeler session do.
class LoadedModule {
public:
    // A failed load comes back as a null module with its reason in error. Throwing from the
    // constructor means that no half-made object reaches Python, which sees a RuntimeError with
    // that text.
    explicit LoadedModule(const std::string &path) {
        std::string error;
        module_ = orbhost::Module::Load(path, &error);
        if (!module_) throw std::runtime_error(error);
    }
    // Drops the module without waiting for Python to collect the object. Closing twice does
    // nothing more, and Open tells false from then on; there is no way to load again into the same
    // object.
    void Close() { module_.reset(); }
    bool Open() const { return module_ != nullptr; }

private:
    // The only owner here, so the module goes with Close or with this object, whichever comes
    // first.
    std::unique_ptr<orbhost::Module> module_;
};

// A mesh in memory: the file's mesh as meshio reads it, with the source it was read from, so
// that a write over the same format keeps every byte that was not edited.
class Mesh {
public:
    // A file that cannot be read becomes a ValueError whose text names the file, the place in it
    // when there is one, and what was wrong.
    static Mesh Read(const std::string &path) {
        Mesh mesh;
        meshio::Problem problem;
        bool read = false;
        {
            // The lock can be let go without marking the mesh busy, since the mesh is still a
            // local that no other thread can reach.
            py::gil_scoped_release released;
            read = meshio::ReadMeshFile(path, mesh.file_, problem);
        }
        if (!read) throw py::value_error(problem.Text());
        return mesh;
    }

    // Polygons come flat: polygon i has the corners points[offsets[i]] up to, not including,
    // points[offsets[i + 1]]. A triangle and a quad make 7 point indices with offsets 0, 3, 7. The
    // c_style and forcecast flags have pybind11 convert arrays of another type or layout first, so
    // that the raw pointers below can be walked as contiguous memory.
    static Mesh FromArrays(py::array_t<double, py::array::c_style | py::array::forcecast> positions,
                           py::array_t<uint32_t, py::array::c_style | py::array::forcecast> points,
                           py::array_t<uint64_t, py::array::c_style | py::array::forcecast> offsets,
                           const std::string &path) {
        if (positions.ndim() != 2 || positions.shape(1) != 3)
            throw py::value_error("positions: expected an (n, 3) array");
        // The length is tested before at(0), which would throw an index error on an empty array. A
        // mesh without polygons is therefore given as the single offset 0, with no point indices.
        if (points.ndim() != 1 || offsets.ndim() != 1 || offsets.shape(0) < 1 || offsets.at(0) != 0 ||
            offsets.at(offsets.shape(0) - 1) != uint64_t(points.shape(0)))
            throw py::value_error("polygons: expected flat point indices and offsets from 0 to their count");
        Mesh mesh;
        hostsim::Mesh &m = mesh.file_.mesh;
        const size_t n = size_t(positions.shape(0));
        m.points.resize(n);
        // One copy for all points, which relies on a mesh point being exactly three packed doubles
        // and on the rows being contiguous. A change of the point type needs a loop here.
        std::memcpy(m.points.data(), positions.data(), n * 3 * sizeof(double));
        const uint32_t *corners = points.data();
        const uint64_t *starts = offsets.data();
        // One offset more than polygons: 0, 3, 7 gives 2. The check above ensures at least one
        // offset, so this cannot wrap around.
        const size_t polygons = size_t(offsets.shape(0)) - 1;
        m.polygons.reserve(polygons, size_t(points.shape(0)));
        for (size_t i = 0; i < polygons; ++i) {
            if (starts[i + 1] < starts[i]) throw py::value_error("polygons: offsets must not decrease");
            for (uint64_t k = starts[i]; k < starts[i + 1]; ++k)
                if (corners[k] >= n) throw py::value_error("polygons: a point index beyond the positions");
            m.polygons.push_back(std::span<const uint32_t>(corners + starts[i], size_t(starts[i + 1] - starts[i])));
        }
        // The path is only recorded, nothing is opened. When no format can be told from it, as may
        // be with the empty default, the format keeps its initial value.
        mesh.file_.path = path;
        if (auto format = meshio::FormatOfPath(path)) mesh.file_.format = *format;
        return mesh;
    }

    void Write(const std::string &path, bool overwriteInput) {
        // Asked before the lock is released, as the flag may only be read while holding it.
        Idle();
        meshio::Problem problem;
        bool written = false;
        {
            py::gil_scoped_release released;
            // Through a run's output plan: a .gltf's buffer files that changed are written too.
            meshio::OutputPlan plan(file_);
            // The plan is declared after the lock's release, so it is also destroyed before the
            // lock is taken back: nothing in it may touch Python objects.
            plan.SetMesh({path, overwriteInput, true});
            written = plan.Commit(problem);
        }
        if (!written) throw py::value_error(problem.Text());
    }

    std::string Path() const { return file_.path; }
    std::string Format() const { return file_.format == meshio::Format::kObj ? "OBJ" : "LWO2"; }

    // A view of the mesh's own doubles, kept alive by the Mesh; read-only, as the runs and the
    // writes over a file's own format change only UV values.
    static py::array Positions(py::object self) {
        Mesh &mesh = self.cast<Mesh &>();
        auto &points = mesh.file_.mesh.points;
        // The steps are 24 bytes from point to point and 8 from coordinate to coordinate, so the z
        // of point 2 lies at byte 2 * 24 + 2 * 8 = 64.
        py::array_t<double> view({py::ssize_t(points.size()), py::ssize_t(3)},
                                 {py::ssize_t(3 * sizeof(double)), py::ssize_t(sizeof(double))},
                                 points.empty() ? nullptr : points.data()->data(), self);
        // An array over a base that is not itself an array starts out writable, so the flag is
        // cleared by hand; assigning to an element from Python then raises.
        py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
        return view;
    }

    // Gives copies in the layout FromArrays takes, so the pair can be passed back to it. Unlike
    // the positions, they do not follow later changes to the mesh.
    py::tuple Polygons() const {
        Idle();
        const hostsim::PolygonList &list = file_.mesh.polygons;
        py::array_t<uint32_t> points{py::ssize_t(list.corners())};
        // One more than the polygons, so a mesh with none still gives the offset 0.
        py::array_t<uint64_t> offsets{py::ssize_t(list.size() + 1)};
        uint32_t *p = points.mutable_data();
        uint64_t *o = offsets.mutable_data();
        uint64_t at = 0;
        o[0] = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::span<const uint32_t> polygon = list[i];
            std::copy(polygon.begin(), polygon.end(), p + at);
            at += polygon.size();
            o[i + 1] = at;
        }
        return py::make_tuple(points, offsets);
    }

    py::list Layers() const {
        Idle();
        py::list layers;
        for (const hostsim::Layer &l : file_.mesh.layers) {
            py::dict layer;
            layer["number"] = l.number + 1; // as --layer takes it
            layer["name"] = l.name;
            layer["first_point"] = l.firstPoint;
            layer["points"] = l.pointCount;
            layer["first_polygon"] = l.firstPolygon;
            layer["polygons"] = l.polygonCount;
            layers.append(layer);
        }
        return layers;
    }

    // One name for each entry, in order and with repeats, not a set of distinct names. pybind11
    // decodes each as UTF-8 on return, so a name that is not valid UTF-8 raises.
    std::vector<std::string> Surfaces() const {
        Idle();
        std::vector<std::string> names;
        const hostsim::PolygonNames &surfaces = file_.mesh.polygonSurfaces;
        for (size_t i = 0; i < surfaces.size(); ++i) names.emplace_back(surfaces[i]);
        return names;
    }

    std::vector<std::string> MapNames() const {
        Idle();
        std::vector<std::string> names;
        for (const hostsim::UVMap &m : file_.mesh.maps) names.push_back(m.name);
        return names;
    }

    // A map has two kinds of values: one per point, given as a full (n, 2) array with a mask, and
    // those of single polygon corners, given as three parallel arrays. An unknown name raises
    // KeyError.
    py::dict Map(const std::string &name) const {
        Idle();
        const hostsim::UVMap *map = file_.mesh.FindMap(name);
        if (!map) throw py::key_error(name);
        const size_t n = file_.mesh.points.size();
        py::array_t<float> values({py::ssize_t(n), py::ssize_t(2)});
        py::array_t<bool> mask{py::ssize_t(n)};
        float *v = values.mutable_data();
        bool *has = mask.mutable_data();
        // New numpy arrays hold whatever was in memory, so both are filled first. A point without
        // a value reads 0, 0 with its mask false, which tells it from a point really placed at 0,
        // 0.
        std::fill(v, v + 2 * n, 0.0f);
        std::fill(has, has + n, false);
        map->points.ForEach([&](uint32_t p, const hostsim::UV &uv) {
            // A value stored for a point the mesh does not have is left out; writing it would go
            // past the end of both arrays.
            if (p >= n) return;
            v[2 * p] = uv.u, v[2 * p + 1] = uv.v, has[p] = true;
        });
        const size_t k = map->corners.size();
        py::array_t<uint32_t> polygons{py::ssize_t(k)}, points{py::ssize_t(k)};
        py::array_t<float> own({py::ssize_t(k), py::ssize_t(2)});
        uint32_t *pg = polygons.mutable_data(), *pt = points.mutable_data();
        float *ov = own.mutable_data();
        size_t i = 0;
        // The key is (polygon, point), the point being an index into the mesh and not the corner's
        // position in the polygon.
        for (const auto &[key, uv] : map->corners) {
            pg[i] = key.first, pt[i] = key.second, ov[2 * i] = uv.u, ov[2 * i + 1] = uv.v;
            ++i;
        }
        // The keys are the keyword names of set_map, so that the dict can be handed back as its
        // arguments.
        py::dict out;
        out["values"] = values;
        out["mask"] = mask;
        out["polygons"] = polygons;
        out["points"] = points;
        out["corner_values"] = own;
        return out;
    }

    // Replaces the whole map rather than merging into it: values of the old map that are not given
    // again are gone. The new map is built completely before the mesh is touched, so a refused
    // argument leaves the mesh as it was.
    void SetMap(const std::string &name, py::array_t<float, py::array::c_style | py::array::forcecast> values,
                std::optional<py::array_t<bool, py::array::c_style | py::array::forcecast>> mask,
                std::optional<py::array_t<uint32_t, py::array::c_style | py::array::forcecast>> polygons,
                std::optional<py::array_t<uint32_t, py::array::c_style | py::array::forcecast>> points,
                std::optional<py::array_t<float, py::array::c_style | py::array::forcecast>> cornerValues) {
        Idle();
        const size_t n = file_.mesh.points.size();
        if (values.ndim() != 2 || values.shape(1) != 2 || size_t(values.shape(0)) != n)
            throw py::value_error("values: expected an (n, 2) array, n the mesh's points");
        if (mask && (mask->ndim() != 1 || size_t(mask->shape(0)) != n))
            throw py::value_error("mask: expected one flag per point");
        const bool corners = polygons || points || cornerValues;
        if (corners && !(polygons && points && cornerValues))
            throw py::value_error("polygons, points and corner_values go together");
        hostsim::UVMap map;
        map.name = name;
        const float *v = values.data();
        // Without a mask each point gets a value; with one, points marked false get none at all,
        // rather than 0, 0.
        for (size_t p = 0; p < n; ++p)
            if (!mask || mask->data()[p]) map.points.Set(uint32_t(p), {v[2 * p], v[2 * p + 1]});
        if (corners) {
            const size_t k = size_t(polygons->size());
            if (size_t(points->size()) != k || cornerValues->ndim() != 2 || size_t(cornerValues->shape(0)) != k ||
                cornerValues->shape(1) != 2)
                throw py::value_error("polygons, points and corner_values: one each per value, values (k, 2)");
            for (size_t i = 0; i < k; ++i) {
                const uint32_t polygon = polygons->data()[i], point = points->data()[i];
                // The polygon's number is tested first, since the search indexes the list with it.
                // For a polygon with corners 4, 7, 9, point 7 is accepted and point 5 refused.
                if (polygon >= file_.mesh.polygons.size() ||
                    std::ranges::find(file_.mesh.polygons[polygon], point) == file_.mesh.polygons[polygon].end())
                    throw py::value_error("a per-polygon value of a point that is not a corner of its polygon");
                // When a (polygon, point) pair is given twice, the later value wins.
                map.corners[{polygon, point}] = {cornerValues->data()[2 * i], cornerValues->data()[2 * i + 1]};
            }
        }
        // A map that exists is replaced in its place, keeping the order of the maps; a new one
        // goes last.
        if (hostsim::UVMap *old = file_.mesh.FindMap(name))
            *old = std::move(map);
        else
            file_.mesh.maps.push_back(std::move(map));
        // As the readers do: the first map is the current one, which a run without --map edits.
        if (!file_.mesh.currentMap) file_.mesh.currentMap = file_.mesh.maps.front().name;
    }

    // Runs orbhost's arguments on this mesh in memory; the maps as they were when the run failed
    // (status 1 or 2: nothing is written), and the selection as it was in every case, so that
    // each run meets the mesh as a file run meets its file.
    py::tuple Run(const std::vector<std::string> &arguments, const std::string &defaultModule) {
        // No release of the lock lies between this check and the flag being set, so two threads
        // cannot both get through.
        Idle();
        orbhost::InProcessRun run;
        {
            // Must stay before the release: destruction goes in reverse order, so the lock is held
            // again by the time the flag is cleared.
            const Busy busy(busy_);
            py::gil_scoped_release released;
            hostsim::Mesh &m = file_.mesh;
            // A full copy, taken before the run because it edits the mesh in place through the
            // pointer it is given.
            std::vector<hostsim::UVMap> maps = m.maps;
            const std::vector<uint32_t> points = m.selectedPoints, polygons = m.selectedPolygons;
            const std::vector<uint32_t> background = m.backgroundPoints, backgroundPolygons = m.backgroundPolygons;
            const std::optional<std::string> current = m.currentMap;
            run = orbhost::RunInProcess(arguments, defaultModule, &file_);
            // Put back for each status but these two, so a status added later counts as a failure
            // here until it is named.
            if (run.status != orbhost::kBatchKept && run.status != orbhost::kBatchNoChange) m.maps = std::move(maps);
            m.selectedPoints = points, m.selectedPolygons = polygons;
            m.backgroundPoints = background, m.backgroundPolygons = backgroundPolygons;
            m.currentMap = current;
        }
        return py::make_tuple(run.status, py::bytes(run.out), py::bytes(run.err));
    }

private:
    // Set and read with the interpreter's lock held: while a run on the mesh goes on (the lock
    // released), another thread's call on it is refused rather than meeting a mesh being edited.
    struct Busy {
        // Holds a reference to the mesh's flag and clears it on destruction, so that a run ending
        // in an exception does not leave the mesh refused for good. Copying is deleted because the
        // copy's end would clear the flag while the run goes on.
        explicit Busy(bool &flag) : flag_(flag) { flag_ = true; }
        ~Busy() { flag_ = false; }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
        bool &flag_;
    };
    // Called first by methods that read or change the mesh's contents, and to be called first in
    // new ones. The caller gets a RuntimeError at once instead of waiting for the run to end.
    void Idle() const {
        if (busy_) throw std::runtime_error("the mesh is being run on in another thread");
    }

    meshio::MeshFile file_;
    // A plain bool is enough because the interpreter's lock guards it; touching it with the lock
    // released would be a data race.
    bool busy_ = false;
};

} // namespace

// The name given here must be the extension module's own name, as the interpreter looks up the
// init function made from it.
PYBIND11_MODULE(_core, m) {
    m.doc() = "orbhost's verbs in this process; use the orbtools package";
    m.def("call", &Call, py::arg("arguments"), py::arg("default_module"),
          "Runs orbhost's arguments (after the program's name) in this process: (status, stdout, stderr).");
    m.def("options", &Options, py::arg("verb"), "The options of orbhost VERB, as its command line declares them.");
    m.def("servers", &Servers, "The server table: name, summary, whether it is the tool, its panel options.");
    m.def("run_footer", &orbhost::RunFooter, "The end of orbhost run --help: the servers and exit statuses.");
    m.def("tool_footer", &orbhost::ToolFooter, "The end of orbhost tool --help.");
    // No constructor is bound, so Python gets a Mesh only from read or from_arrays. For set_map,
    // None arrives as an empty optional.
    py::class_<Mesh>(m, "Mesh")
        .def_static("read", &Mesh::Read, py::arg("path"))
        .def_static("from_arrays", &Mesh::FromArrays, py::arg("positions"), py::arg("polygon_points"),
                    py::arg("polygon_offsets"), py::arg("path") = "")
        .def("write", &Mesh::Write, py::arg("path"), py::arg("overwrite_input") = false)
        .def_property_readonly("path", &Mesh::Path)
        .def_property_readonly("format", &Mesh::Format)
        .def_property_readonly("positions", &Mesh::Positions)
        .def("polygons", &Mesh::Polygons)
        .def_property_readonly("layers", &Mesh::Layers)
        .def_property_readonly("surfaces", &Mesh::Surfaces)
        .def_property_readonly("map_names", &Mesh::MapNames)
        .def("map", &Mesh::Map, py::arg("name"))
        .def("set_map", &Mesh::SetMap, py::arg("name"), py::arg("values"), py::arg("mask") = py::none(),
             py::arg("polygons") = py::none(), py::arg("points") = py::none(), py::arg("corner_values") = py::none())
        .def("run", &Mesh::Run, py::arg("arguments"), py::arg("default_module"));
    py::class_<LoadedModule>(m, "LoadedModule")
        .def(py::init<const std::string &>(), py::arg("path"))
        .def("close", &LoadedModule::Close)
        .def_property_readonly("open", &LoadedModule::Open);
}
