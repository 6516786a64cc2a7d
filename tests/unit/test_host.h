// The one host of the unit tests: the host simulator (hostsim::Host), with the little the
// simulator does not show. `Globals` hands the module the simulator's globals through a
// GlobalFunc that records what was asked and can replace a global by a record no real host
// would hand out; `ToolSession` plays the symmetry tool through the entries its activation
// filled, as the simulator's tool step calls them. A change of the host interface is made in
// the simulator, and every unit test follows.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/host_api.h"
#include "hostsim/edit.h"
#include "hostsim/host.h"
#include "hostsim/xpanels.h"

namespace testhost {

using hostsim::Json;

// The simulator's globals as the module reaches them. Messages are also kept here with their
// place among the host's trace, so that a test sees whether an edit ended before a message.
class Globals {
public:
    Globals() { current_ = this; }
    ~Globals() { current_ = nullptr; }
    Globals(const Globals &) = delete;
    Globals &operator=(const Globals &) = delete;

    static GlobalFunc *Func() { return Thunk; }
    // From now on `name` gives `record` (null: the host has no such global).
    void Replace(const std::string &name, void *record) { replaced_[name] = record; }
    // From now on `name` gives the simulator's record again.
    void Restore(const std::string &name) { replaced_.erase(name); }

    std::vector<std::string> asked; // every name, in order
    std::vector<int> useModes;      // the use mode of each

    // The step's editBegin and done calls and its messages, in call order:
    // "editBegin:2", "done:4", "info:first|second".
    std::vector<std::string> Events() const {
        hostsim::Host *host = hostsim::Host::Current();
        std::vector<std::string> events;
        size_t next = 0;
        auto messagesUpTo = [&](size_t traced) {
            for (; next < messages_.size() && messages_[next].first <= traced; ++next)
                events.push_back(messages_[next].second);
        };
        const Json &trace = host->log().trace;
        for (size_t i = 0; i < trace.size(); ++i) {
            messagesUpTo(i);
            const std::string call = trace[i].value("call", "");
            if (call == "editBegin") events.push_back("editBegin:" + trace[i]["mode"].dump());
            if (call == "done") events.push_back("done:" + trace[i]["code"].dump());
        }
        messagesUpTo(trace.size());
        return events;
    }
    void ClearEvents() { messages_.clear(); }

private:
    static inline Globals *current_ = nullptr;
    std::map<std::string, void *> replaced_;
    LWMessageFuncs messages{};
    const LWMessageFuncs *simulated_ = nullptr;
    std::vector<std::pair<size_t, std::string>> messages_; // (trace length then, event)

    static void Keep(const char *kind, const char *first, const char *second) {
        hostsim::Host *host = hostsim::Host::Current();
        current_->messages_.push_back({host->log().trace.size(), std::string(kind) + ":" + (first ? first : "(null)") +
                                                                     (second ? std::string("|") + second : "")});
    }
    static void Info(const char *a, const char *b) {
        Keep("info", a, b);
        current_->simulated_->info(a, b);
    }
    static void Error(const char *a, const char *b) {
        Keep("error", a, b);
        current_->simulated_->error(a, b);
    }
    static void Warning(const char *a, const char *b) {
        Keep("warning", a, b);
        current_->simulated_->warning(a, b);
    }
    static void *Thunk(const char *name, int useMode) {
        Globals &g = *current_;
        g.asked.push_back(name != nullptr ? name : "(null)");
        g.useModes.push_back(useMode);
        if (name == nullptr) return nullptr;
        auto it = g.replaced_.find(name);
        if (it != g.replaced_.end()) return it->second;
        void *record = hostsim::Host::Global()(name, useMode);
        if (record != nullptr && std::strcmp(name, LWMESSAGEFUNCS_GLOBAL) == 0) {
            g.simulated_ = static_cast<const LWMessageFuncs *>(record);
            g.messages.info = Info;
            g.messages.error = Error;
            g.messages.warning = Warning;
            return &g.messages;
        }
        return record;
    }
};

// One write of a tool build, in the order the tool made it.
struct Write {
    int point;
    int polygon; // -1: the point's shared value
    float u, v;
    EDError code; // what the host answered
};

// One call of a tool's draw, with the values as the tool passed them.
struct DrawCall {
    std::string what; // "moveTo", "lineTo", "circle"
    float p[3];       // moveTo and lineTo
    double radius;    // circle
    int flag;
};

// The symmetry tool, activated against the current simulated host with zeroed records, and
// played through the entries the activation filled.
class ToolSession {
public:
    explicit ToolSession(ActivateFunc *activate, GlobalFunc *global = hostsim::Host::Global()) {
        record.tool = &funcs;
        record.extraField = 0x7777;
        status = activate(1, global, &record, nullptr);
    }
    ~ToolSession() {
        if (status == AFUNC_OK && !done_) funcs.done(record.instance);
    }
    ToolSession(const ToolSession &) = delete;
    ToolSession &operator=(const ToolSession &) = delete;

    LWInstance I() const { return record.instance; }
    void Done() {
        funcs.done(record.instance);
        done_ = true;
    }

    // A build with a fresh edit of the mesh, as the host's tool step does it: the edit is kept
    // only when the tool ends it with done(0), and discarded when the tool leaves it open.
    // Every write goes to `writes` on its way to the host; a write to a point in `failWrites`
    // is answered with its code there instead, as a host whose write fails answers it.
    LWError Build() {
        hostsim::Host &host = *hostsim::Host::Current();
        hostsim::Edit *edit = host.BeginEdit(0, false);
        MeshEditOp op = *edit->Op();
        original_ = *edit->Op();
        current_ = this;
        op.pntVMap = PntVMap;
        op.pntVPMap = PntVPMap;
        const size_t traced = host.log().trace.size();
        LWError problem = record.build(record.instance, &op);
        current_ = nullptr;
        if (edit->IsOpen()) edit->Discard();
        lastDone = edit->Record()["done"];
        for (const Json &code : lastDone) doneCodes.push_back(code.get<int>());
        lastScans = 0;
        const Json &trace = host.log().trace;
        for (size_t i = traced; i < trace.size(); ++i) {
            const std::string call = trace[i].value("call", "");
            if (call == "pointScan" || call == "polyScan" || call == "idPointScan" || call == "idPolyScan") ++lastScans;
        }
        return problem;
    }

    // The tool's XPanel value `vid` (made by its panel entry at the first use), read and set
    // through the panel's callbacks as the host's XPanel does.
    double GetFloat(uint32_t vid) { return *static_cast<double *>(Value(vid)); }
    int32_t GetInt(uint32_t vid) { return *static_cast<int32_t *>(Value(vid)); }
    int SetFloat(uint32_t vid, double value) { return Panel().set(Panel().instance, vid, &value); }
    int SetInt(uint32_t vid, int32_t value) { return Panel().set(Panel().instance, vid, &value); }
    hostsim::XPanels::Panel &Panel() {
        if (panel_ == nullptr) {
            funcs.panel(I());
            panel_ = hostsim::Host::Current()->xpanels().Latest();
        }
        return *panel_;
    }

    // A mouse press on handle `index`: down with the buttons, then adjust.
    int Press(bool right, bool ctrl, int index) {
        LWToolEvent event = Event(right, ctrl);
        funcs.down(I(), &event);
        return funcs.adjust(I(), &event, index);
    }
    static LWToolEvent Event(bool right, bool ctrl) {
        LWToolEvent event{};
        event.portAxis = 2;
        event.flags = (right ? LWTOOLF_ALT_BUTTON : 0) | (ctrl ? LWTOOLF_CONSTRAIN : 0);
        return event;
    }
    int Count() {
        LWToolEvent event{};
        return funcs.count(I(), &event);
    }
    std::pair<float, float> HandleUV(int i) {
        LWToolEvent event{};
        double pos[3] = {0, 0, 0};
        funcs.handle(I(), &event, i, pos);
        return {static_cast<float>(pos[0]), static_cast<float>(pos[1])};
    }
    // The handle at exactly (u, v), as the host's nearest-handle search would find it.
    int Find(float u, float v) {
        LWToolEvent event = {};
        for (int i = 0; i < funcs.count(I(), &event); ++i) {
            double pos[3];
            if (funcs.handle(I(), &event, i, pos) == i + 1 && pos[0] == u && pos[1] == v) return i;
        }
        return -1;
    }
    // The draw calls in the view along `axis`: "moveTo u v z flag", "circle r flag".
    std::vector<std::string> Draw(int axis) {
        std::vector<std::string> calls;
        for (const DrawCall &c : DrawCalls(axis)) {
            if (c.what == "circle") {
                calls.push_back("circle " + std::to_string(c.radius) + " " + std::to_string(c.flag));
                continue;
            }
            char text[128];
            std::snprintf(text, sizeof text, "%s %g %g %g %d", c.what.c_str(), c.p[0], c.p[1], c.p[2], c.flag);
            calls.push_back(text);
        }
        return calls;
    }
    std::vector<DrawCall> DrawCalls(int axis) {
        std::vector<DrawCall> calls;
        LWWireDrawAccess access{};
        access.data = &calls;
        access.moveTo = [](void *d, const float *p, int flag) { Log(d, "moveTo", p, flag); };
        access.lineTo = [](void *d, const float *p, int flag) { Log(d, "lineTo", p, flag); };
        access.circle = [](void *d, double r, int flag) {
            static_cast<std::vector<DrawCall> *>(d)->push_back({"circle", {0, 0, 0}, r, flag});
        };
        access.axis = axis;
        funcs.draw(I(), &access);
        return calls;
    }
    // A click on the panel's button `cid`, as the host's XPanel reports it.
    void Click(uint32_t cid) {
        hostsim::XPanels::Panel &panel = Panel();
        panel.buttons.at(cid)(hostsim::Host::Current()->xpanels().IdOf(panel), static_cast<int>(cid));
    }

    LWMeshEditTool record{};
    LWToolFuncs funcs{};
    int status = -1;
    std::vector<Write> writes;
    std::map<int, EDError> failWrites; // point -> the code its writes are answered with
    Json lastDone;                     // the done codes of the last build's edit
    std::vector<int> doneCodes;        // the done codes of every build, in order
    int lastScans = 0;                 // the scans of the last build

private:
    static inline ToolSession *current_ = nullptr;
    MeshEditOp original_{};
    bool done_ = false;
    hostsim::XPanels::Panel *panel_ = nullptr;

    void *Value(uint32_t vid) { return Panel().get(Panel().instance, vid); }

    static void Log(void *d, const char *what, const float *p, int flag) {
        static_cast<std::vector<DrawCall> *>(d)->push_back({what, {p[0], p[1], p[2]}, 0.0, flag});
    }
    static bool Failed(int point, EDError *code) {
        auto it = current_->failWrites.find(point);
        if (it == current_->failWrites.end()) return false;
        *code = it->second;
        return true;
    }
    static int Index(LWPntID p) {
        auto i = hostsim::Host::Current()->ids().PointIndex(p);
        return i ? static_cast<int>(*i) : -2;
    }
    static int Index(LWPolID p) {
        auto i = hostsim::Host::Current()->ids().PolygonIndex(p);
        return i ? static_cast<int>(*i) : -2;
    }
    static EDError PntVMap(EDStateRef s, LWPntID p, LWID type, const char *name, int dim, const float *uv) {
        EDError code = 0;
        if (!Failed(Index(p), &code)) code = current_->original_.pntVMap(s, p, type, name, dim, uv);
        current_->writes.push_back({Index(p), -1, uv[0], uv[1], code});
        return code;
    }
    static EDError PntVPMap(EDStateRef s, LWPntID p, LWPolID pol, LWID type, const char *name, int dim,
                            const float *uv) {
        EDError code = 0;
        if (!Failed(Index(p), &code)) code = current_->original_.pntVPMap(s, p, pol, type, name, dim, uv);
        current_->writes.push_back({Index(p), Index(pol), uv[0], uv[1], code});
        return code;
    }
};

// A "CommandSequence" activation as the simulator's RunCommand plays it, but with the globals
// of `globals`; the step's record. `actions` scripts the user of the panels (null: every panel
// confirms at once).
inline Json RunCommand(hostsim::Host &host, Globals &globals, ActivateFunc *activate,
                       const std::vector<hostsim::PanelAction> *actions = nullptr) {
    host.BeginStep(0, actions);
    globals.ClearEvents();
    LWModCommand command{};
    command.editBegin = hostsim::Edit::BeginThunk;
    Json step;
    step["status"] = activate(1, globals.Func(), &command, nullptr);
    step["events"] = globals.Events();
    Json rest = hostsim::StepLogJson(host.EndStep("the command"));
    for (auto &[key, value] : rest.items()) step[key] = value;
    return step;
}

// The user sets control `control` of the panel to `value`, then confirms.
inline std::vector<hostsim::PanelAction> SetAndConfirm(uint32_t control, double value) {
    hostsim::PanelAction set;
    set.kind = hostsim::PanelAction::Kind::Set;
    set.number = control;
    set.value = value;
    set.path = "panel[0]";
    hostsim::PanelAction ok;
    ok.kind = hostsim::PanelAction::Kind::Ok;
    ok.path = "panel[1]";
    return {set, ok};
}

// The step's messages as "kind:first", in order.
inline std::vector<std::string> MessageFirsts(hostsim::Host &host) {
    std::vector<std::string> texts;
    for (const hostsim::MessageRecord &m : host.log().messages)
        texts.push_back(m.kind + ":" + m.first.value_or("(null)"));
    return texts;
}

// The simulator's own message services, for kernels that take them directly.
inline const LWMessageFuncs *SimulatedMessages() {
    return static_cast<const LWMessageFuncs *>(hostsim::Host::Global()(LWMESSAGEFUNCS_GLOBAL, 0));
}

// The violations the host saw, one a line, for a failure message.
inline std::string ViolationText(const hostsim::Host &host) {
    std::string text;
    for (const auto &v : host.Violations()) text += v.kind + ": " + v.text + "\n";
    return text;
}

} // namespace testhost
