// The package's native half: orbhost's verbs in this process (runner/in_process.h), with the
// interpreter's lock released while a verb runs, and the tables of options and servers that
// the Python half makes its keywords and help from.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/batch_tables.h"
#include "runner/help.h"
#include "runner/in_process.h"
#include "runner/module.h"

namespace py = pybind11;

namespace {

py::tuple Call(const std::vector<std::string> &arguments, const std::string &defaultModule) {
    orbhost::InProcessRun run;
    {
        py::gil_scoped_release released;
        run = orbhost::RunInProcess(arguments, defaultModule);
    }
    return py::make_tuple(run.status, py::bytes(run.out), py::bytes(run.err));
}

py::list Options(const std::string &verb) {
    py::list rows;
    for (const orbhost::VerbOption &o : orbhost::VerbOptions(verb)) {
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
    explicit LoadedModule(const std::string &path) {
        std::string error;
        module_ = orbhost::Module::Load(path, &error);
        if (!module_) throw std::runtime_error(error);
    }
    void Close() { module_.reset(); }
    bool Open() const { return module_ != nullptr; }

private:
    std::unique_ptr<orbhost::Module> module_;
};

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "orbhost's verbs in this process; use the orbtools package";
    m.def("call", &Call, py::arg("arguments"), py::arg("default_module"),
          "Runs orbhost's arguments (after the program's name) in this process: (status, stdout, stderr).");
    m.def("options", &Options, py::arg("verb"), "The options of orbhost VERB, as its command line declares them.");
    m.def("servers", &Servers, "The server table: name, summary, whether it is the tool, its panel options.");
    m.def("run_footer", &orbhost::RunFooter, "The end of orbhost run --help: the servers and exit statuses.");
    m.def("tool_footer", &orbhost::ToolFooter, "The end of orbhost tool --help.");
    py::class_<LoadedModule>(m, "LoadedModule")
        .def(py::init<const std::string &>(), py::arg("path"))
        .def("close", &LoadedModule::Close)
        .def_property_readonly("open", &LoadedModule::Open);
}
