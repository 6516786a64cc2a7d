// A tool step: the "MeshEditTool" activation with zeroed records, then each action as one
// callback or one host routine (click, pump), recorded with its result.
#include <cmath>
#include <cstring>

#include "../frame/host_api.h"
#include "edit.h"
#include "host.h"
#include "xpanels.h"

namespace hostsim {

namespace {

using Kind = ToolAction::Kind;

// Whether the tool filled one entry, read through the entry's member: the host lays the two
// records out as it likes, and a later host's callback table is longer, so neither is walked.
struct FilledEntry {
    const char *name;
    // A plain function pointer: the lambdas of the macros below capture nothing, so they convert
    // to it and the whole table can be constexpr.
    bool (*filled)(const LWMeshEditTool &record, const LWToolFuncs &funcs);
};

// The member's name is both the text printed and the field tested: ORB_RECORD_ENTRY(test) yields
// "test" and a check of r.test. Renaming a member therefore changes the output.
#define ORB_RECORD_ENTRY(member)                                                                                       \
    FilledEntry {                                                                                                      \
#member, [](const LWMeshEditTool &r, const LWToolFuncs &) { return r.member != nullptr; }                      \
    }
#define ORB_FUNCS_ENTRY(member)                                                                                        \
    FilledEntry {                                                                                                      \
#member, [](const LWMeshEditTool &, const LWToolFuncs &f) { return f.member != nullptr; }                      \
    }

// The tool record's entries, then the callback table's, each in the order the output lists them.
constexpr FilledEntry kFilledEntries[] = {
    ORB_RECORD_ENTRY(test),   ORB_RECORD_ENTRY(build),  ORB_RECORD_ENTRY(end),    ORB_RECORD_ENTRY(extraEnd),
    ORB_FUNCS_ENTRY(done),    ORB_FUNCS_ENTRY(draw),    ORB_FUNCS_ENTRY(help),    ORB_FUNCS_ENTRY(dirty),
    ORB_FUNCS_ENTRY(count),   ORB_FUNCS_ENTRY(handle),  ORB_FUNCS_ENTRY(start),   ORB_FUNCS_ENTRY(adjust),
    ORB_FUNCS_ENTRY(down),    ORB_FUNCS_ENTRY(move),    ORB_FUNCS_ENTRY(up),      ORB_FUNCS_ENTRY(event),
    ORB_FUNCS_ENTRY(panel),   ORB_FUNCS_ENTRY(extra14), ORB_FUNCS_ENTRY(extra15), ORB_FUNCS_ENTRY(extra16),
    ORB_FUNCS_ENTRY(extra17), ORB_FUNCS_ENTRY(extra18), ORB_FUNCS_ENTRY(extra19),
};

#undef ORB_RECORD_ENTRY
#undef ORB_FUNCS_ENTRY

// RunTool calls this after the actions and the closing done, so an entry counts as it stands then,
// not as activation left it.
std::vector<std::string> FilledEntries(const LWMeshEditTool &record, const LWToolFuncs &funcs) {
    std::vector<std::string> filled;
    for (const FilledEntry &entry : kFilledEntries)
        if (entry.filled(record, funcs)) filled.push_back(entry.name);
    return filled;
}

// Collects the calls of one draw. Its address is also the data pointer handed to the tool, by
// which Recorder knows it again.
struct DrawRecorder {
    std::vector<DrawCallRecord> calls;
};

// Reads three floats when there is a point. PrintedFloat makes each the double that its printed
// text denotes, so a recorded 0.1f compares equal to 0.1.
std::optional<std::array<double, 3>> Position(const float *p) {
    if (p == nullptr) return std::nullopt;
    return std::array<double, 3>{PrintedFloat(p[0]), PrintedFloat(p[1]), PrintedFloat(p[2])};
}

// The pointer is compared with the draw in progress before it is cast, so foreign data is never
// dereferenced. On a mismatch the violation is reported and null makes the caller drop the call.
DrawRecorder *Recorder(void *data, const char *call) {
    Host *host = Host::Current();
    if (host != nullptr && host->ActiveDraw() == data) return static_cast<DrawRecorder *>(data);
    if (host != nullptr) host->Violate("badDrawData", std::string(call) + " with data that is not the access's own");
    return nullptr;
}

void MoveTo(void *data, const float *p, int flag) {
    if (DrawRecorder *r = Recorder(data, "moveTo"))
        r->calls.push_back({DrawCallRecord::Kind::MoveTo, Position(p), 0, flag});
}
void LineTo(void *data, const float *p, int flag) {
    if (DrawRecorder *r = Recorder(data, "lineTo"))
        r->calls.push_back({DrawCallRecord::Kind::LineTo, Position(p), 0, flag});
}
// The radius arrives as a double already and is kept unchanged, unlike the float positions, which
// go through PrintedFloat.
void Circle(void *data, double radius, int flag) {
    if (DrawRecorder *r = Recorder(data, "circle"))
        r->calls.push_back({DrawCallRecord::Kind::Circle, std::nullopt, radius, flag});
}

// Plays actions against one activated tool. It holds references only, so the host, the record and
// the callback table must outlive it; the table is the one record.tool points to when the player
// is made, hence after activation.
class ToolPlayer {
public:
    ToolPlayer(Host &host, LWMeshEditTool &record) : host_(host), record_(record), funcs_(*record.tool) {}

    ToolActionRecord Play(const ToolAction &a);

private:
    // Guards a callback before it is called. A missing one is reported as a violation and the
    // caller skips the call, which leaves a plain action's result null.
    bool Have(const void *entry, const char *name) {
        if (entry != nullptr) return true;
        host_.Violate("toolEntryMissing", std::string("the tool did not fill ") + name);
        return false;
    }
    // Builds a zeroed event. Given an action, its click position goes into both the snapped and
    // the raw position, and the two buttons combine as flag bits; without one the position and the
    // flags stay zero.
    LWToolEvent Event(const ToolAction *a = nullptr) const {
        LWToolEvent e{};
        e.portAxis = 2;
        if (a != nullptr) {
            for (int k = 0; k < 2; ++k) e.posSnap[k] = e.posRaw[k] = a->at[k];
            e.flags = (a->right ? LWTOOLF_ALT_BUTTON : 0) | (a->ctrl ? LWTOOLF_CONSTRAIN : 0);
        }
        return e;
    }
    std::optional<std::string> Build();
    Json Handle(int index, LWToolEvent &e);
    std::optional<int> Click(const ToolAction &a, std::optional<NearestHandle> &nearest);
    std::optional<PumpRecord> Pump();
    Json XSet(const ToolAction &a);
    Json XGet(const ToolAction &a);
    XPanels::Panel *PanelFor(const ToolAction &a);
    // Finds the value by its ID, or gives null when the panel has none such; XSet and XGet then
    // treat the value as a double.
    const XPanels::Value *ValueOf(XPanels::Panel &p, uint32_t vid) const {
        for (const auto &v : p.values)
            if (v.vid == vid) return &v;
        return nullptr;
    }

    Host &host_;
    LWMeshEditTool &record_;
    LWToolFuncs &funcs_;
};

// The text the build returned; none for null (also when the tool has no build).
std::optional<std::string> ToolPlayer::Build() {
    if (!Have(reinterpret_cast<void *>(record_.build), "build")) return std::nullopt;
    // A fresh edit of the mesh; kept only when the tool ends it with done(0).
    Edit *edit = host_.BeginEdit(0, false);
    LWError text = record_.build(record_.instance, edit->Op());
    // A build that returns without ending its edit leaves it open, and it must not outlive the
    // action.
    if (edit->IsOpen()) edit->Discard();
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// The caller has checked that the callback exists. The position starts at zero, so it prints as
// zeros when the tool writes none, and the entry is made even when the callback returns 0.
Json ToolPlayer::Handle(int index, LWToolEvent &e) {
    double position[3] = {0, 0, 0};
    int value = funcs_.handle(record_.instance, &e, index, position);
    return {{"value", value},
            {"position", {DoubleJson(position[0]), DoubleJson(position[1]), DoubleJson(position[2])}}};
}

// A mouse press: down, the handle nearest to the point (the first of equals), adjust on it,
// up. The result is the index adjusted, or none. With a pick radius a handle farther away is
// not adjusted, and `nearest` tells which handle was nearest, where, and how far.
std::optional<int> ToolPlayer::Click(const ToolAction &a, std::optional<NearestHandle> &nearest) {
    // One event object serves the whole press, from down to up.
    LWToolEvent e = Event(&a);
    if (Have(reinterpret_cast<void *>(funcs_.down), "down")) funcs_.down(record_.instance, &e);
    int best = -1;
    double bestDistance = 0, bestAt[2] = {0, 0};
    if (Have(reinterpret_cast<void *>(funcs_.count), "count") &&
        Have(reinterpret_cast<void *>(funcs_.handle), "handle")) {
        int n = funcs_.count(record_.instance, &e);
        for (int i = 0; i < n; ++i) {
            double p[3] = {0, 0, 0};
            // A handle for which the callback returns 0 is passed over and cannot become the
            // nearest.
            if (funcs_.handle(record_.instance, &e, i, p) == 0) continue;
            // Only the first two coordinates count. For a click at (0, 0) and a handle at (3, 4,
            // 9) the distance is 5.
            double d = std::hypot(p[0] - a.at[0], p[1] - a.at[1]);
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
                bestAt[0] = p[0];
                bestAt[1] = p[1];
            }
        }
    }
    // Recorded before the radius is applied, so a handle too far away still shows. With a distance
    // of 5 and a radius of 4, `nearest` is filled but nothing is adjusted; a radius of exactly 5
    // adjusts it.
    if (a.pickRadius && best >= 0) nearest = NearestHandle{best, bestAt[0], bestAt[1], bestDistance};
    // The negated comparison also turns away a distance that is not a number.
    if (a.pickRadius && best >= 0 && !(bestDistance <= *a.pickRadius)) best = -1;
    if (best >= 0 && Have(reinterpret_cast<void *>(funcs_.adjust), "adjust")) funcs_.adjust(record_.instance, &e, best);
    // The release is sent even when no handle was chosen, so the tool sees the press end.
    if (Have(reinterpret_cast<void *>(funcs_.up), "up")) funcs_.up(record_.instance, &e);
    if (best < 0) return std::nullopt;
    return best;
}

// After input: UPDATE builds, ACCEPT ends keeping, REJECT ends dropping.
std::optional<PumpRecord> ToolPlayer::Pump() {
    if (!Have(reinterpret_cast<void *>(record_.test), "test")) return std::nullopt;
    int code = record_.test(record_.instance);
    PumpRecord r;
    r.test = code;
    // Other codes call nothing and leave the call at None, as does an accept or reject when the
    // tool has no end callback.
    if (code == LWT_TEST_UPDATE) {
        r.call = PumpRecord::Call::Build;
        r.built = Build();
    } else if ((code == LWT_TEST_ACCEPT || code == LWT_TEST_REJECT) &&
               Have(reinterpret_cast<void *>(record_.end), "end")) {
        int keep = code == LWT_TEST_ACCEPT ? 1 : 0;
        record_.end(record_.instance, keep);
        r.call = keep ? PumpRecord::Call::EndKeep : PumpRecord::Call::EndDrop;
    }
    return r;
}

// A missing panel is an error of the scenario, not a violation by the tool. The latest panel is
// the one used.
XPanels::Panel *ToolPlayer::PanelFor(const ToolAction &a) {
    XPanels::Panel *p = host_.xpanels().Latest();
    if (p == nullptr) host_.FailScenario(a.path, "the tool has built no XPanel in this step (play \"panel\" first)");
    return p;
}

Json ToolPlayer::XSet(const ToolAction &a) {
    XPanels::Panel *p = PanelFor(a);
    if (p == nullptr) return nullptr;
    if (p->set == nullptr) {
        host_.Violate("nullCallback", "xset on an XPanel without a set callback");
        return nullptr;
    }
    uint32_t vid = static_cast<uint32_t>(a.number);
    const XPanels::Value *v = ValueOf(*p, vid);
    // The callback gets an untyped pointer, so the bytes must have the layout it expects: a 32-bit
    // integer or a double. The alignment suits both, and the bytes not written stay zero.
    alignas(8) unsigned char buffer[16] = {};
    if (v != nullptr && v->type == "integer") {
        // The set callback reads a 32-bit integer: a value beyond it has no conversion.
        if (!a.valueIsInteger || !(a.value >= -2147483648.0 && a.value <= 2147483647.0)) {
            host_.FailScenario(a.path + ".value", "expected an integer -2147483648..2147483647 for the integer value " +
                                                      std::to_string(vid));
            return nullptr;
        }
        // The range was checked first because converting an out-of-range double to an integer is
        // undefined. A value of 3 passes, while 2.5 was refused above.
        int32_t i = static_cast<int32_t>(a.value);
        std::memcpy(buffer, &i, sizeof i);
    } else {
        std::memcpy(buffer, &a.value, sizeof a.value); // "float" values are doubles
    }
    return p->set(p->instance, vid, buffer);
}

Json ToolPlayer::XGet(const ToolAction &a) {
    XPanels::Panel *p = PanelFor(a);
    if (p == nullptr) return nullptr;
    if (p->get == nullptr) {
        host_.Violate("nullCallback", "xget on an XPanel without a get callback");
        return nullptr;
    }
    uint32_t vid = static_cast<uint32_t>(a.number);
    void *value = p->get(p->instance, vid);
    // Null from the tool means no value and is recorded as null; it must be caught before the
    // copies below read through the pointer.
    if (value == nullptr) return nullptr;
    const XPanels::Value *v = ValueOf(*p, vid);
    // The declared type decides how many bytes are read: four for an integer, eight for a double.
    // Reading an integer as a double could run past what the tool supplied.
    if (v != nullptr && v->type == "integer") {
        int32_t i;
        std::memcpy(&i, value, sizeof i);
        return i;
    }
    double d;
    std::memcpy(&d, value, sizeof d);
    return DoubleJson(d);
}

ToolActionRecord ToolPlayer::Play(const ToolAction &a) {
    ToolActionRecord entry;
    entry.action = a.name;
    // A reference into the entry, so what the cases assign is in the record returned. Cases that
    // assign nothing leave it null.
    Json &result = entry.result;
    LWInstance inst = record_.instance;
    LWToolEvent e = Event();
    switch (a.kind) {
    case Kind::Test:
        if (Have(reinterpret_cast<void *>(record_.test), "test")) result = record_.test(inst);
        break;
    case Kind::Build:
        if (std::optional<std::string> text = Build()) result = *text;
        break;
    case Kind::Help:
        if (Have(reinterpret_cast<void *>(funcs_.help), "help")) result = TextJson(funcs_.help(inst, &e));
        break;
    case Kind::Dirty:
        if (Have(reinterpret_cast<void *>(funcs_.dirty), "dirty")) result = funcs_.dirty(inst);
        break;
    case Kind::Count:
        if (Have(reinterpret_cast<void *>(funcs_.count), "count")) result = funcs_.count(inst, &e);
        break;
    case Kind::Panel:
        // Only whether a panel came back is recorded, not the pointer, which has no meaning in the
        // output.
        if (Have(reinterpret_cast<void *>(funcs_.panel), "panel")) result = funcs_.panel(inst) != nullptr;
        break;
    case Kind::Done:
        if (Have(reinterpret_cast<void *>(funcs_.done), "done")) funcs_.done(inst);
        break;
    case Kind::End:
        if (Have(reinterpret_cast<void *>(record_.end), "end")) record_.end(inst, static_cast<int>(a.number));
        break;
    case Kind::Event:
        if (Have(reinterpret_cast<void *>(funcs_.event), "event")) funcs_.event(inst, static_cast<int>(a.number));
        break;
    case Kind::Adjust:
        if (Have(reinterpret_cast<void *>(funcs_.adjust), "adjust"))
            result = funcs_.adjust(inst, &e, static_cast<int>(a.number));
        break;
    case Kind::Handle:
        if (Have(reinterpret_cast<void *>(funcs_.handle), "handle")) result = Handle(static_cast<int>(a.number), e);
        break;
    case Kind::Draw:
        if (Have(reinterpret_cast<void *>(funcs_.draw), "draw")) {
            DrawRecorder recorder;
            LWWireDrawAccess access{};
            access.data = &recorder;
            access.moveTo = MoveTo;
            access.lineTo = LineTo;
            access.circle = Circle;
            access.axis = static_cast<int>(a.number);
            // The recorder counts as active only during the callback. It is a local, so the
            // pointer is cleared right after; a later drawing call with the old data no longer
            // matches and is reported.
            host_.SetActiveDraw(&recorder);
            funcs_.draw(inst, &access);
            host_.SetActiveDraw(nullptr);
            // Set even when nothing was drawn, which tells an empty drawing from a missing
            // callback.
            entry.calls = std::move(recorder.calls);
        }
        break;
    case Kind::Down:
        if (Have(reinterpret_cast<void *>(funcs_.down), "down")) {
            e = Event(&a);
            result = funcs_.down(inst, &e);
        }
        break;
    case Kind::XSet:
        result = XSet(a);
        break;
    case Kind::XGet:
        result = XGet(a);
        break;
    case Kind::Accept: {
        XPanels::Panel *p = PanelFor(a);
        if (p == nullptr) break;
        // The button labelled "Accept", through the callback its button-click hint named.
        bool clicked = false;
        // Labels and control IDs run in parallel, so one index serves both. An "Accept" without a
        // callback is passed over, and the search ends at the first that can be clicked.
        for (size_t i = 0; i < p->labels.size(); ++i) {
            auto it = p->buttons.find(p->controlIds[i]);
            if (p->labels[i] != "Accept" || it == p->buttons.end() || it->second == nullptr) continue;
            it->second(host_.xpanels().IdOf(*p), static_cast<int>(p->controlIds[i]));
            clicked = true;
            break;
        }
        if (!clicked) host_.FailScenario(a.path, "the XPanel has no \"Accept\" button with a click callback");
        break;
    }
    case Kind::Click:
        entry.isClick = true;
        entry.adjusted = Click(a, entry.nearest);
        entry.withPickRadius = a.pickRadius.has_value();
        break;
    case Kind::Pump:
        entry.pump = Pump();
        break;
    }
    return entry;
}

} // namespace

// Runs one tool step: activates the tool, plays the actions through a ToolPlayer, ends the tool
// with done when no action did, and gathers the results. BeginStep comes before activation and
// EndStep after the closing done, so that whatever the tool does in between belongs to this step.
StepRecord Host::RunTool(int index, const std::string &name, ActivateFunc *activate, void *serverData,
                         const std::vector<ToolAction> &actions) {
    BeginStep(index, nullptr);
    // Entries the tool leaves alone stay null: zero both records first.
    LWToolFuncs funcs{};
    LWMeshEditTool record{};
    record.tool = &funcs;
    int status = activate(1, Global(), &record, serverData);
    std::vector<ToolActionRecord> played;
    std::vector<std::string> unplayed;
    bool done = false;
    if (status == 0) {
        ToolPlayer player(*this, record);
        for (const ToolAction &a : actions) {
            // A scenario error ends the play. The actions left over appear neither as played nor
            // as unplayed, since the unplayed list is for a failed activation.
            if (scenarioError_) break;
            played.push_back(player.Play(a));
            // Once a done action has been played the host must not call done again, even when
            // further actions follow it.
            done = done || a.kind == ToolAction::Kind::Done;
        }
        // As when the user drops the tool.
        if (!done && record.tool != nullptr && record.tool->done != nullptr) record.tool->done(record.instance);
    } else {
        for (const ToolAction &a : actions) unplayed.push_back(a.name);
    }
    // Taken after done and before the step is closed, so it describes the panels as the tool left
    // them.
    Json xpanels = xpanels_->StepRecord(record.instance);
    StepRecord step = EndStep(name);
    step.tool = true;
    step.server = name;
    step.status = status;
    step.filled = FilledEntries(record, funcs);
    step.actions = std::move(played);
    step.unplayedActions = std::move(unplayed);
    step.hostDone = status == 0 && !done;
    step.xpanels = std::move(xpanels);
    return step;
}

} // namespace hostsim
