/*
 * Turns a parsed JSON scenario into a Scenario, checking each value as it is read. ReadScenario is
 * the way in: it reads the mesh first, since the host's write errors and the indices and map names
 * in the steps are checked against that mesh. Each reader takes a Node, which pairs a JSON value
 * with its path, and reports a bad value through Fail, so reading stops at the first one. A key
 * that is left out keeps the default of the struct being filled. SelectBuild comes afterwards and
 * settles host.build for a scenario that lists several builds.
 */
#include "scenario.h"
#include "scenario_mesh.h"

#include <algorithm>
#include <set>

#include "node.h"

namespace orbhost {

using hostsim::Mesh;
using hostsim::PanelAction;

// Declared ahead because ReadStep calls it and the definition comes further down. It has to stay
// outside the unnamed namespace, as the definition does, or the two would be different functions.
hostsim::ToolAction ReadToolAction(const Node &node);

namespace {

// The names host.missing accepts, compared exactly, case and spaces included. ReadHost also prints
// this list when a name is not in it, so a name added here is both accepted and shown.
const char *const kGlobals[] = {"LWM: State Query 3", "Info Messages 2", "Product Info",
                                "LWPanelServices",    "LWXPanel",        "Host Display Info"};

// A list of indices 0..count-1; `once`: each index at most once (a selection), else a polygon's
// points, where a point may come twice as in a polygon read from a mesh file.
std::vector<uint32_t> Indices(const Node &list, size_t count, const char *what, bool once = true) {
    std::vector<uint32_t> out;
    std::set<uint32_t> seen;
    for (size_t i = 0; i < list.Array(); ++i) {
        uint32_t index = list[i].Index(count, what);
        // With `once` false the set is never touched, so repeats pass. For example [0, 2, 0] is
        // accepted as a polygon, but as a selection it fails at its third entry.
        if (once && !seen.insert(index).second)
            list[i].Fail(std::string(what) + " " + std::to_string(index) + " is listed twice");
        out.push_back(index);
    }
    return out;
}

// Fills the two lists from {"points": [...], "polygons": [...]}. A list that is not given leaves
// its vector as it was. Indices are bounded by the mesh's present sizes, so the geometry must be
// complete before this is called.
void ReadElementLists(const Node &node, const Mesh &mesh, std::vector<uint32_t> &points,
                      std::vector<uint32_t> &polygons) {
    node.Object({"points", "polygons"});
    if (node.Has("points")) points = Indices(node["points"], mesh.points.size(), "point");
    if (node.Has("polygons")) polygons = Indices(node["polygons"], mesh.polygons.size(), "polygon");
}

// Reads one map in two forms that may be combined: "points" is dense, with one entry for each mesh
// point, and "corners" is sparse, each entry naming its polygon and point. Both are checked
// against the mesh, so its points and polygons must have been read already.
hostsim::UVMap ReadMap(const Node &node, const std::string &name, const Mesh &mesh) {
    node.Object({"points", "corners"});
    hostsim::UVMap map;
    map.name = name;
    if (node.Has("points")) {
        Node points = node["points"];
        if (points.Array() != mesh.points.size())
            points.Fail("expected " + std::to_string(mesh.points.size()) + " entries, one per point");
        for (size_t i = 0; i < mesh.points.size(); ++i) {
            Node entry = points[i];
            // A null holds the place of a point without a value, so later entries still line up
            // with their point: [[0, 0], null, [1, 0]] sets points 0 and 2 and leaves point 1
            // unset.
            if (entry.value().is_null()) continue;
            if (!entry.value().is_array() || entry.value().size() != 2) entry.Fail("expected [u, v] or null");
            map.points.Set(uint32_t(i), hostsim::UV{entry[size_t(0)].Float(), entry[size_t(1)].Float()});
        }
    }
    if (node.Has("corners")) {
        Node corners = node["corners"];
        for (size_t i = 0; i < corners.Array(); ++i) {
            Node c = corners[i];
            if (!c.value().is_array() || c.value().size() != 4) c.Fail("expected [polygon, point, u, v]");
            uint32_t polygon = c[size_t(0)].Index(mesh.polygons.size(), "polygon");
            uint32_t point = c[size_t(1)].Index(mesh.points.size(), "point");
            // Being a valid point of the mesh is not enough, the polygon must use it too. With
            // polygon 0 as [0, 1, 2], the corner [0, 5, u, v] fails even when the mesh has a point
            // 5.
            const auto &pts = mesh.polygons[polygon];
            if (std::find(pts.begin(), pts.end(), point) == pts.end())
                c[size_t(1)].Fail("point " + std::to_string(point) + " is not in polygon " + std::to_string(polygon));
            hostsim::UV uv{c[size_t(2)].Float(), c[size_t(3)].Float()};
            // One value per point of a polygon, also for a point the polygon lists twice.
            if (!map.corners.Insert({polygon, point}, uv))
                c.Fail("a second value for point " + std::to_string(point) + " in polygon " + std::to_string(polygon));
        }
    }
    return map;
}

// A map of the mesh by its name; a name that is not UTF-8 (from a mesh file) also by its printed
// form, as the result document shows it, since a scenario's own text is always UTF-8.
std::optional<std::string> ReadMapName(const Node &node, const Mesh &mesh) {
    // A written null means no current map, which is a valid choice and not an error.
    if (node.value().is_null()) return std::nullopt;
    std::string name = node.String();
    // The exact name is tried on the whole mesh first, so a map whose printed form happens to
    // equal this name cannot take its place.
    if (mesh.FindMap(name) != nullptr) return name;
    // Returns the map's own name and not the printed text the scenario gave, so that later lookups
    // by name find it. If two maps print alike, the first in mesh order is taken.
    for (const hostsim::UVMap &map : mesh.maps)
        if (hostsim::PrintableText(map.name) == name) return map.name;
    node.Fail("expected the name of a map of the mesh (\"" + name + "\" is none)");
}

// Builds the mesh in the order its checks need: points, then the polygons that index them, then
// maps, and last the current map and the element lists, which refer to all of these.
Mesh ReadMesh(const Node &node, const std::string &folder) {
    Mesh mesh;
    if (node.Has("file")) { // a mesh file instead of the inline geometry and maps
        // The geometry and map keys are not among those accepted together with "file", so the
        // blocks for points, polygons and maps further down add nothing to a mesh that came from a
        // file.
        node.Object({"file", "layer", "currentMap", "selected", "deleted", "background"});
        mesh = ReadScenarioMeshFile(node, folder);
    } else {
        node.Object({"points", "polygons", "maps", "currentMap", "selected", "deleted", "background"});
    }
    if (node.Has("points")) {
        Node points = node["points"];
        for (size_t i = 0; i < points.Array(); ++i) {
            Node p = points[i];
            if (!p.value().is_array() || p.value().size() != 3) p.Fail("expected [x, y, z]");
            mesh.points.push_back({p[size_t(0)].Finite(), p[size_t(1)].Finite(), p[size_t(2)].Finite()});
        }
    }
    if (node.Has("polygons")) {
        Node polygons = node["polygons"];
        for (size_t i = 0; i < polygons.Array(); ++i) {
            Node poly = polygons[i];
            // Only an empty polygon is refused; one or two points are enough.
            if (poly.Array() == 0) poly.Fail("expected a list of point indices");
            std::vector<uint32_t> pts = Indices(poly, mesh.points.size(), "point", false);
            mesh.polygons.push_back(pts);
        }
    }
    if (node.Has("maps")) {
        Node maps = node["maps"];
        if (!maps.value().is_object()) maps.Fail("expected an object of maps by name");
        for (const auto &[name, v] : maps.value().items()) {
            // Iterating over the object gives the bare name and value, so the Node is made by hand
            // with its path extended, for example "mesh.maps.Texture", to keep failures inside the
            // map traceable.
            Node m(v, maps.path() + "." + name);
            if (name.empty()) m.Fail("expected a map name that is not empty");
            mesh.maps.push_back(ReadMap(m, name, mesh));
        }
    }
    // Must follow the maps, whether inline or from a file, because the name is looked up among
    // them.
    if (node.Has("currentMap")) mesh.currentMap = ReadMapName(node["currentMap"], mesh);
    // A list given in the scenario replaces the one already in the mesh, while a list left out
    // keeps what a mesh file brought along. The same holds for the deleted and background lists
    // below.
    if (node.Has("selected")) ReadElementLists(node["selected"], mesh, mesh.selectedPoints, mesh.selectedPolygons);
    if (node.Has("deleted")) ReadElementLists(node["deleted"], mesh, mesh.deletedPoints, mesh.deletedPolygons);
    if (node.Has("background"))
        ReadElementLists(node["background"], mesh, mesh.backgroundPoints, mesh.backgroundPolygons);
    return mesh;
}

// host.builds: one or more builds, each once; the single build keys are then left out.
std::vector<uint32_t> ReadBuilds(const Node &host) {
    Node list = host["builds"];
    if (host.Has("build") || host.Has("productInfo"))
        list.Fail("expected either \"builds\" or \"build\"/\"productInfo\", not both");
    if (list.Array() == 0) list.Fail("expected a list of one or more host builds");
    std::vector<uint32_t> builds;
    for (size_t i = 0; i < list.Array(); ++i) {
        uint32_t build = static_cast<uint32_t>(list[i].Int(0, 4095));
        // A linear search in the vector itself keeps the builds in the order written. That order
        // matters, because the first one becomes host.build until another is selected.
        if (std::find(builds.begin(), builds.end(), build) != builds.end())
            list[i].Fail("expected each build once (" + std::to_string(build) + " is listed twice)");
        builds.push_back(build);
    }
    return builds;
}

// Joins the builds for messages: 3 and 7 give "3, 7", and an empty list gives an empty text.
std::string BuildList(const std::vector<uint32_t> &builds) {
    std::string list;
    for (uint32_t b : builds) list += (list.empty() ? "" : ", ") + std::to_string(b);
    return list;
}

// Reads the host configuration. `builds` is an output that is filled only when host.builds is
// given, and the mesh is needed to check the points named in writeErrors.
hostsim::HostConfig ReadHost(const Node &node, const Mesh &mesh, std::vector<uint32_t> &builds) {
    node.Object({"build", "productInfo", "missing", "editBegin", "panelCreate", "xpanelCreate", "desktop", "clipboard",
                 "writeErrors", "scanExtra", "scanShort", "builds"});
    hostsim::HostConfig host;
    if (node.Has("build")) host.build = static_cast<uint32_t>(node["build"].Int(0, 4095));
    if (node.Has("builds")) {
        builds = ReadBuilds(node);
        // There is always a first element here, since ReadBuilds fails on an empty list. It also
        // refuses "build" next to "builds", so this assignment never overrides a build written out
        // by itself.
        host.build = builds.front();
    }
    if (node.Has("productInfo")) host.productInfo = static_cast<uint64_t>(node["productInfo"].Int(0, 0xFFFFFFFFll));
    if (node.Has("missing")) {
        Node missing = node["missing"];
        for (size_t i = 0; i < missing.Array(); ++i) {
            std::string name = missing[i].String();
            if (std::find(std::begin(kGlobals), std::end(kGlobals), name) == std::end(kGlobals)) {
                std::string list;
                for (const char *g : kGlobals) list += std::string(list.empty() ? "" : ", ") + "\"" + g + "\"";
                missing[i].Fail("expected the name of a global: " + list);
            }
            host.missing.insert(name);
        }
    }
    if (node.Has("editBegin")) host.editBegin = node["editBegin"].Bool();
    if (node.Has("panelCreate")) host.panelCreate = node["panelCreate"].Bool();
    if (node.Has("xpanelCreate")) host.xpanelCreate = node["xpanelCreate"].Bool();
    if (node.Has("desktop")) {
        Node desktop = node["desktop"];
        // Exactly two entries are asked for before either is read, so a list that is too short or
        // too long is reported as a whole.
        desktop.Array(2);
        host.desktopWidth = static_cast<int32_t>(desktop[size_t(0)].Int(0, 65535));
        host.desktopHeight = static_cast<int32_t>(desktop[size_t(1)].Int(0, 65535));
    }
    if (node.Has("clipboard")) {
        Node c = node["clipboard"];
        std::string mode = c.String();
        if (mode == "free")
            host.clipboard = hostsim::ClipboardMode::Free;
        else if (mode == "busy")
            host.clipboard = hostsim::ClipboardMode::Busy;
        else if (mode == "noMemory")
            host.clipboard = hostsim::ClipboardMode::NoMemory;
        else
            c.Fail("expected \"free\", \"busy\" or \"noMemory\"");
    }
    if (node.Has("writeErrors")) {
        Node list = node["writeErrors"];
        for (size_t i = 0; i < list.Array(); ++i) {
            Node e = list[i];
            e.Object({"point", "code"});
            if (!e.Has("point") || !e.Has("code")) e.Fail("expected {\"point\": P, \"code\": C}");
            uint32_t point = e["point"].Index(mesh.points.size(), "point");
            // The limits are those of a signed 32-bit integer, so the cast further down loses
            // nothing. Zero lies inside the range and is therefore refused separately.
            int64_t code = e["code"].Int(-2147483648ll, 2147483647ll);
            if (code == 0) e["code"].Fail("expected a nonzero error code");
            // emplace does not overwrite: for a point already present it keeps the first code and
            // returns false, which is reported as a duplicate.
            if (!host.writeErrors.emplace(point, static_cast<int32_t>(code)).second)
                e["point"].Fail("point " + std::to_string(point) + " already has a write error");
        }
    }
    if (node.Has("scanExtra")) host.scanExtra = static_cast<int32_t>(node["scanExtra"].Int(0, 1000000));
    if (node.Has("scanShort")) host.scanShort = static_cast<int32_t>(node["scanShort"].Int(0, 1000000));
    return host;
}

// Reads one panel action, either a plain word or an object. The path and the value as written are
// stored before the form is examined, so they are set for each kind. The first of "key", "set" and
// "click" that is present decides the kind, and the Object call of that branch then refuses the
// others: {"key": 13, "click": 2} fails as a key action with a key too many.
PanelAction ReadPanelAction(const Node &node) {
    PanelAction a;
    a.path = node.path();
    a.given = Plain(node.value());
    if (node.value().is_string()) {
        std::string s = node.String();
        if (s == "ok")
            a.kind = PanelAction::Kind::Ok;
        else if (s == "cancel")
            a.kind = PanelAction::Kind::Cancel;
        else
            node.Fail("expected \"ok\", \"cancel\", {\"key\": K}, {\"set\": I, \"value\": V} or {\"click\": I}");
        return a;
    }
    if (!node.value().is_object())
        node.Fail("expected \"ok\", \"cancel\", {\"key\": K}, {\"set\": I, \"value\": V} or {\"click\": I}");
    if (node.Has("key")) {
        node.Object({"key"});
        a.kind = PanelAction::Kind::Key;
        a.number = static_cast<uint32_t>(node["key"].Int(0, 65535));
    } else if (node.Has("set")) {
        node.Object({"set", "value"});
        // Object limits which keys may occur but does not demand them, so a missing value needs
        // its own test.
        if (!node.Has("value")) node.Fail("expected {\"set\": I, \"value\": V}");
        a.kind = PanelAction::Kind::Set;
        a.number = static_cast<uint32_t>(node["set"].Int(0, 4095));
        a.value = node["value"].Number();
    } else if (node.Has("click")) {
        node.Object({"click"});
        a.kind = PanelAction::Kind::Click;
        a.number = static_cast<uint32_t>(node["click"].Int(0, 4095));
    } else {
        // Names a key that belongs to no form first. What gets past it is the empty object, which
        // the next line reports.
        node.Object({"key", "set", "click"});
        node.Fail("expected {\"key\": K}, {\"set\": I, \"value\": V} or {\"click\": I}");
    }
    return a;
}

// Reads one step, its kind decided by the first of "run", "tool", "select" and "currentMap" that
// is present. Indices and map names are checked against the mesh as the scenario gives it, before
// any step is played.
Step ReadStep(const Node &node, const Mesh &mesh) {
    Step step;
    step.path = node.path();
    step.given = Plain(node.value());
    if (!node.value().is_object()) node.Fail("expected a step object");
    if (node.Has("run")) {
        node.Object({"run", "panel"});
        step.kind = Step::Kind::Run;
        step.name = node["run"].String();
        if (node.Has("panel")) {
            // Kept apart from the list so that "panel": [] can be told from a run without a
            // "panel" key; both leave step.panel empty.
            step.hasPanel = true;
            Node panel = node["panel"];
            for (size_t i = 0; i < panel.Array(); ++i) step.panel.push_back(ReadPanelAction(panel[i]));
        }
    } else if (node.Has("tool")) {
        node.Object({"tool"});
        step.kind = Step::Kind::Tool;
        step.name = "UV_Sym_Tool";
        Node tool = node["tool"];
        for (size_t i = 0; i < tool.Array(); ++i) {
            step.tool.push_back(ReadToolAction(tool[i]));
            // The tool releases its instance in done: nothing can be called on it after that.
            if (step.tool.back().kind == hostsim::ToolAction::Kind::Done && i + 1 < tool.Array())
                tool[i + 1].Fail("expected nothing after \"done\" (the tool has released its instance)");
        }
    } else if (node.Has("select")) {
        node.Object({"select"});
        step.kind = Step::Kind::Select;
        Node select = node["select"];
        select.Object({"points", "polygons"});
        // An absent key leaves the optional without a value, while an empty list gives it an empty
        // vector. The two must stay distinct: the first says nothing about points, the second
        // names none.
        if (select.Has("points")) step.points = Indices(select["points"], mesh.points.size(), "point");
        if (select.Has("polygons")) step.polygons = Indices(select["polygons"], mesh.polygons.size(), "polygon");
    } else if (node.Has("currentMap")) {
        node.Object({"currentMap"});
        step.kind = Step::Kind::CurrentMap;
        // Null is stored as an empty optional here, so a reader of the step must go by its kind
        // and not by whether map holds a value.
        step.map = ReadMapName(node["currentMap"], mesh);
    } else {
        node.Object({"run", "tool", "select", "currentMap"});
        node.Fail("expected a step with \"run\", \"tool\", \"select\" or \"currentMap\"");
    }
    return step;
}

} // namespace

namespace {

using hostsim::ToolAction;

// One text for the failures where no particular action can be singled out. An action added to the
// tables or branches of ReadToolAction has to be added here too, or the message no longer matches
// what is accepted.
const char *const kToolExpected =
    "expected a tool action: \"test\", \"build\", \"help\", \"dirty\", \"count\", \"panel\", \"done\", "
    "\"accept\", \"pump\", {\"end\": K}, {\"event\": C}, {\"adjust\": I}, {\"handle\": I}, {\"draw\": A}, "
    "{\"down\": {...}}, {\"xset\": ID, \"value\": V}, {\"xget\": ID} or {\"click\": {\"at\": [U, V], ...}}";

// Reads the arguments shared by "down" and "click". With `withAt` a position is accepted and also
// required; without it "at" is an unexpected key. Buttons that are not given keep the defaults of
// the action.
void ReadButtons(const Node &node, ToolAction &a, bool withAt) {
    if (withAt)
        node.Object({"at", "right", "ctrl"});
    else
        node.Object({"right", "ctrl"});
    if (node.Has("right")) a.right = node["right"].Bool();
    if (node.Has("ctrl")) a.ctrl = node["ctrl"].Bool();
    if (withAt) {
        if (!node.Has("at")) node.Fail("expected {\"at\": [U, V], \"right\": B, \"ctrl\": B}");
        Node at = node["at"];
        at.Array(2);
        a.at[0] = at[size_t(0)].Finite();
        a.at[1] = at[size_t(1)].Finite();
    }
}

} // namespace

// Reads one tool action in three stages: a bare word from the first table, an object with a single
// numeric argument from the second, then the forms that have arguments of their own. a.name always
// holds the action's keyword.
hostsim::ToolAction ReadToolAction(const Node &node) {
    ToolAction a;
    a.path = node.path();
    using K = ToolAction::Kind;
    // A string that counts as a number is not looked up as a word. It drops to the object test
    // below and fails there with the same text.
    if (node.value().is_string() && !IsNumber(node.value())) {
        static const std::pair<const char *, K> plain[] = {
            {"test", K::Test},   {"build", K::Build}, {"help", K::Help},     {"dirty", K::Dirty}, {"count", K::Count},
            {"panel", K::Panel}, {"done", K::Done},   {"accept", K::Accept}, {"pump", K::Pump}};
        a.name = node.value().get<std::string>();
        for (const auto &[name, kind] : plain)
            if (a.name == name) {
                a.kind = kind;
                return a;
            }
        node.Fail(kToolExpected);
    }
    if (!node.value().is_object() || node.value().empty()) node.Fail(kToolExpected);
    static const std::pair<const char *, K> withNumber[] = {
        {"end", K::End}, {"event", K::Event}, {"adjust", K::Adjust}, {"handle", K::Handle}, {"draw", K::Draw}};
    // The table covers the actions that differ only in name and kind. Object is given just the
    // matched name, so a second key next to it is refused.
    for (const auto &[name, kind] : withNumber)
        if (node.Has(name)) {
            node.Object({name});
            a.kind = kind;
            a.name = name;
            Node arg = node[name];
            // Only "end" takes a boolean besides a number: {"end": true} gives 1, {"end": false}
            // gives 0 and {"end": 5} gives 5. For the other actions a boolean goes to Int like any
            // other value.
            a.number = kind == K::End && arg.value().is_boolean() ? (arg.Bool() ? 1 : 0)
                                                                  : arg.Int(-2147483648ll, 2147483647ll);
            return a;
        }
    if (node.Has("down")) {
        node.Object({"down"});
        a.kind = K::Down;
        a.name = "down";
        ReadButtons(node["down"], a, false);
    } else if (node.Has("click")) {
        node.Object({"click"});
        a.kind = K::Click;
        a.name = "click";
        ReadButtons(node["click"], a, true);
    } else if (node.Has("xset")) {
        node.Object({"xset", "value"});
        if (!node.Has("value")) node.Fail("expected {\"xset\": ID, \"value\": V}");
        a.kind = K::XSet;
        a.name = "xset";
        // IDs span the unsigned 32-bit range, unlike the signed numbers of the table above, so
        // 4294967295 is accepted here and -1 is not.
        a.number = node["xset"].Int(0, 0xFFFFFFFFll);
        a.value = node["value"].Number();
        a.valueIsInteger = IsIntegerNumber(node["value"].value());
    } else if (node.Has("xget")) {
        node.Object({"xget"});
        a.kind = K::XGet;
        a.name = "xget";
        a.number = node["xget"].Int(0, 0xFFFFFFFFll);
    } else {
        node.Fail(kToolExpected);
    }
    return a;
}

Scenario ReadScenario(const Json &document, const std::string &folder) {
    Node root(document, "");
    if (!document.is_object()) root.Fail("expected a scenario object");
    auto top = [&](const char *key) { return root[key]; };
    root.Object({"host", "mesh", "steps", "comment"});
    Scenario s;
    // The comment is only checked to be a string; its text is not kept.
    if (document.contains("comment")) top("comment").String();
    // Has to come before the host and the steps, which are both checked against s.mesh.
    if (document.contains("mesh")) s.mesh = ReadMesh(top("mesh"), folder);
    if (document.contains("host")) s.host = ReadHost(top("host"), s.mesh, s.builds);
    // "steps" is the one key that must be present, though its list may be empty.
    if (!document.contains("steps")) root.Fail("expected a \"steps\" list");
    Node steps = top("steps");
    for (size_t i = 0; i < steps.Array(); ++i) s.steps.push_back(ReadStep(steps[i], s.mesh));
    return s;
}

void SelectBuild(Scenario &scenario, std::optional<uint32_t> build) {
    const std::vector<uint32_t> &builds = scenario.builds;
    if (!build) {
        if (builds.size() > 1)
            throw InputError("host.builds: the scenario plays at several builds (" + BuildList(builds) +
                             "): choose one with --build");
        // Nothing to set: ReadHost has already put the only listed build, or the one given by
        // host.build, in place.
        return;
    }
    // This applies even when the number asked for equals the scenario's own: host.build 5 with
    // --build 5 is still refused.
    if (builds.empty())
        throw InputError("--build " + std::to_string(*build) +
                         ": expected a scenario whose host lists \"builds\" (this one gives its build itself)");
    // With builds 3 and 7, asking for 7 sets host.build to 7, while asking for 5 fails and lists
    // "3, 7". The list itself is left unchanged.
    if (std::find(builds.begin(), builds.end(), *build) == builds.end())
        throw InputError("host.builds: expected build " + std::to_string(*build) + " (asked for by --build) among " +
                         BuildList(builds));
    scenario.host.build = *build;
}

} // namespace orbhost
