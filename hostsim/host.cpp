/*
 * Plays the modelling program around a module: it hands out services by name, keeps the selection,
 * maps and edits, and turns a command run into a step record. The service functions take no
 * context argument, so they find their host through the static current_, set by the constructor. A
 * command runs between BeginStep, which starts a fresh log, and EndStep, which closes what is
 * still open and copies the log out. Scan orders and map views are derived from mesh_: Select
 * rebuilds the former, BeforeMapsChange drops the latter.
 */
#include "host.h"

#include <algorithm>
#include <cstring>

#include "edit.h"
#include "panels.h"
#include "platform.h"
#include "xpanels.h"

namespace hostsim {

namespace {

const char *CurrentMapThunk(int kind, LWID *type) noexcept;
// With no host alive the message is dropped. Being noexcept, an exception raised while recording
// ends the process instead of unwinding into the module.
void InfoThunk(const char *first, const char *second) noexcept {
    if (Host *h = Host::Current()) h->Message("info", first, second);
}
void ErrorThunk(const char *first, const char *second) noexcept {
    if (Host *h = Host::Current()) h->Message("error", first, second);
}
void WarningThunk(const char *first, const char *second) noexcept {
    if (Host *h = Host::Current()) h->Message("warning", first, second);
}
int NumLayersThunk() noexcept { return 1; }
const char *ObjectThunk() noexcept { return "scenario"; }

const char *CurrentMapThunk(int kind, LWID *type) noexcept {
    Host *h = Host::Current();
    if (h == nullptr) return nullptr;
    // Cleared before the kind and map are checked, so a null answer from a live host leaves a type
    // of 0 rather than the caller's old value.
    if (type != nullptr) *type = 0;
    if (kind != LWVMAP_KIND_TEXTURE || !h->mesh().currentMap) return nullptr;
    if (type != nullptr) *type = LWVMAP_TXUV;
    // Points into the mesh's own string, so it holds until SetCurrentMap replaces the name.
    return h->mesh().currentMap->c_str();
}

} // namespace

Host::Host(HostConfig config, Mesh mesh) : config_(std::move(config)), mesh_(std::move(mesh)) {
    ids_.Reset(static_cast<uint32_t>(mesh_.points.size()), static_cast<uint32_t>(mesh_.polygons.size()),
               config_.idSpacing);
    RefreshSelection();
    query_.numLayers = NumLayersThunk;
    query_.object = ObjectThunk;
    query_.vmap = CurrentMapThunk;
    messages_.info = InfoThunk;
    messages_.error = ErrorThunk;
    messages_.warning = WarningThunk;
    display_.window = platform::HostWindow();
    panels_ = std::make_unique<ClassicPanels>(*this);
    xpanels_ = std::make_unique<XPanels>(*this);
    platform::SetDesktop(config_.desktopWidth, config_.desktopHeight);
    // Set last, so a constructor that throws earlier does not leave current_ pointing at a host
    // that was never finished.
    current_ = this;
}

Host::~Host() {
    // A host made later has already taken current_ over; destroying the older one must not clear
    // the newer one's pointer.
    if (current_ == this) current_ = nullptr;
}

Host *Host::current_ = nullptr;

GlobalFunc *Host::Global() { return GlobalThunk; }

void *Host::GlobalThunk(const char *name, int) {
    if (current_ == nullptr || name == nullptr) return nullptr;
    return current_->GlobalFor(name);
}

void *Host::GlobalFor(const char *name) {
    // Tested before the known names, so the configuration can withhold a service the host does
    // implement.
    if (config_.missing.count(name) != 0) return nullptr;
    if (std::strcmp(name, LWSTATEQUERYFUNCS_GLOBAL) == 0) return &query_;
    if (std::strcmp(name, LWMESSAGEFUNCS_GLOBAL) == 0) return &messages_;
    if (std::strcmp(name, LWPRODUCTINFO_GLOBAL) == 0) {
        // The answer is the number itself carried in a pointer, not an address. Without a
        // configured word, build 100 gives 100 << 4 = 1600; the build is widened to 64 bits first
        // so that the shift drops no high bits on the way.
        uint64_t word = config_.productInfo ? *config_.productInfo : uint64_t(config_.build) << 4;
        return reinterpret_cast<void *>(static_cast<uintptr_t>(word));
    }
    if (std::strcmp(name, LWPANELFUNCS_GLOBAL) == 0) return panels_->Services();
    if (std::strcmp(name, LWHOSTDISPLAYINFO_GLOBAL) == 0) return &display_;
    if (std::strcmp(name, LWXPANELFUNCS_GLOBAL) == 0) return xpanels_->Services();
    return nullptr;
}

void Host::Violate(const std::string &kind, const std::string &text) {
    // Repeats are merged within a step only: the same kind and text three times in step 2 make one
    // entry with count 3, and once more in step 3 starts a new entry.
    for (Violation &v : violations_)
        if (v.step == step_ && v.kind == kind && v.text == text) {
            ++v.count;
            return;
        }
    violations_.push_back({step_, kind, text});
}

void Host::Trace(Json entry) { log_.trace.push_back(std::move(entry)); }

void Host::FailScenario(const std::string &path, const std::string &text) {
    // Later failures are ignored, as they may just follow from the first.
    if (!scenarioError_) scenarioError_ = path + ": " + text;
}

void Host::Message(const char *kind, const char *first, const char *second) {
    // Null stays distinct from an empty string, and the text is copied because the module's buffer
    // need not outlive the call.
    auto text = [](const char *t) { return t == nullptr ? std::nullopt : std::optional<std::string>(t); };
    log_.messages.push_back({kind, text(first), text(second)});
}

// With count 5, selected {3, 1, 3, 4}, deleted {4} and background {0}, order becomes {3, 1}: the
// repeated 3 is skipped and 4 is deleted. Foreground is then 4 and deletedForeground 1. An index
// of count or more makes at() throw std::out_of_range.
Host::Selection Host::MakeSelection(const std::vector<uint32_t> &selected, const std::vector<uint32_t> &deleted,
                                    const std::vector<uint32_t> &background, size_t count) const {
    Selection s;
    s.selected.assign(count, 0);
    s.deleted.assign(count, 0);
    s.background.assign(count, 0);
    for (uint32_t i : deleted) s.deleted.at(i) = 1;
    for (uint32_t i : background) s.background.at(i) = 1;
    // A deleted or background element is never selected, whatever the list says.
    for (uint32_t i : selected)
        if (!s.deleted.at(i) && !s.background.at(i) && !s.selected.at(i)) {
            s.selected[i] = 1;
            s.order.push_back(i);
        }
    for (size_t i = 0; i < count; ++i)
        if (!s.background[i]) {
            ++s.foreground;
            s.deletedForeground += s.deleted[i] != 0;
        }
    return s;
}

void Host::RefreshSelection() {
    points_ = MakeSelection(mesh_.selectedPoints, mesh_.deletedPoints, mesh_.backgroundPoints, mesh_.points.size());
    polygons_ = MakeSelection(mesh_.selectedPolygons, mesh_.deletedPolygons, mesh_.backgroundPolygons,
                              mesh_.polygons.size());
}

// For the selection order {3, 1} among five elements with 0 in the background, the full order is
// 3, 1, 2, 4. The span refers to storage inside s, so it must not be used after RefreshSelection
// has replaced that selection.
std::span<const uint32_t> Host::Order(const Selection &s, bool selectedOnly) {
    if (selectedOnly) return s.order;
    if (!s.allMade) {
        std::vector<uint32_t> all;
        all.reserve(s.foreground);
        all.insert(all.end(), s.order.begin(), s.order.end());
        for (uint32_t i = 0; i < s.selected.size(); ++i)
            if (!s.selected[i] && !s.background[i]) all.push_back(i);
        s.all = std::move(all);
        s.allMade = true;
    }
    return s.all;
}

size_t Host::CountOf(const Selection &s, int mode) {
    switch (mode) {
    case 0:
        return s.foreground;
    case 1:
        return s.order.size();
    case 2:
        return s.deletedForeground;
    default:
        return 0;
    }
}

const LWPntID *Host::PolygonPointIds(uint32_t i, int *count) const {
    // Laid out at the first ask: a command that writes per point only never needs the table,
    // which is pointer-sized per corner. Once made it never moves, so the module may keep what
    // it was handed.
    if (polygonStarts_.empty()) {
        size_t corners = 0;
        for (const auto &polygon : mesh_.polygons) corners += polygon.size();
        polygonPointIds_.reserve(corners);
        polygonStarts_.reserve(mesh_.polygons.size() + 1);
        // The leading 0 gives one more start than there are polygons, so polygon i ends where i +
        // 1 starts: sizes 3 and 4 give 0, 3, 7, and polygon 1 has 7 - 3 = 4 points. It also marks
        // the table as made when the mesh has no polygons.
        polygonStarts_.push_back(0);
        for (const auto &polygon : mesh_.polygons) {
            for (uint32_t point : polygon) polygonPointIds_.push_back(ids_.Point(point));
            polygonStarts_.push_back(polygonPointIds_.size());
        }
    }
    *count = static_cast<int>(polygonStarts_[i + 1] - polygonStarts_[i]);
    return polygonPointIds_.data() + polygonStarts_[i];
}

MapViews Host::Views() {
    views_.resize(mesh_.maps.size());
    for (size_t i = 0; i < views_.size(); ++i)
        if (views_[i] == nullptr) views_[i] = std::make_shared<MapView>(mesh_.maps[i], mesh_.polygons.size());
    // Returns a copy of the list, so an edit shares ownership of the views; BeforeMapsChange
    // recognises held views by that extra count.
    return views_;
}

void Host::BeforeMapsChange() {
    // A count of 1 is the host's own reference, so such a view can go without the work of
    // detaching. Clearing the list makes the next Views build views of the changed maps.
    for (auto &view : views_)
        if (view != nullptr && view.use_count() > 1) view->Detach();
    views_.clear();
}

std::unique_ptr<InfoRecords> Host::TakeRecords() {
    if (spareRecords_.empty()) return std::make_unique<InfoRecords>(mesh_.points.size(), mesh_.polygons.size());
    std::unique_ptr<InfoRecords> records = std::move(spareRecords_.back());
    spareRecords_.pop_back();
    return records;
}

void Host::GiveBackRecords(std::unique_ptr<InfoRecords> records) { spareRecords_.push_back(std::move(records)); }

void Host::TakeLog(std::vector<PendingWrite> &log) {
    // The caller gets the spare buffer with its capacity, and its own former buffer becomes the
    // spare.
    log.swap(spareLog_);
    log.clear();
}

void Host::GiveBackLog(std::vector<PendingWrite> &log) {
    log.clear();
    // The larger buffer is kept: a returned log with room for 1000 writes replaces a spare with
    // room for 200, and the assignment below frees the smaller one.
    if (log.capacity() > spareLog_.capacity()) log.swap(spareLog_);
    log = std::vector<PendingWrite>();
}

// An absent list leaves that selection alone, while a present but empty one clears it. The refresh
// must follow, since scans, counts and flags read the derived selections and not the mesh's lists.
void Host::Select(const std::optional<std::vector<uint32_t>> &points,
                  const std::optional<std::vector<uint32_t>> &polygons) {
    if (points) mesh_.selectedPoints = *points;
    if (polygons) mesh_.selectedPolygons = *polygons;
    RefreshSelection();
}

void Host::SetCurrentMap(const std::optional<std::string> &name) { mesh_.currentMap = name; }

Edit *Host::BeginEdit(int mode, bool violationIfLeftOpen) {
    // Numbers start at 1 and run on across steps. Each edit is allocated on its own, so the raw
    // pointers in log_.edits and lastFound_ survive the growth of edits_.
    edits_.push_back(std::make_unique<Edit>(*this, static_cast<int>(edits_.size()) + 1, mode, violationIfLeftOpen));
    log_.edits.push_back(edits_.back().get());
    return edits_.back().get();
}

Edit *Host::FindEdit(EDStateRef state, const char *call) {
    // The edit a call names is nearly always the one named last, or one begun lately.
    if (lastFound_ != nullptr && lastFound_->State() == state) return lastFound_;
    // Ended edits are searched too, so a late call with an old state still finds its edit instead
    // of being reported as unknown.
    for (auto it = edits_.rbegin(); it != edits_.rend(); ++it)
        if ((*it)->State() == state) return lastFound_ = it->get();
    Violate("unknownEdit", std::string(call) + " with an edit state the host never gave out");
    return nullptr;
}

void Host::BeginStep(int index, const std::vector<PanelAction> *actions) {
    step_ = index;
    log_ = StepLog{};
    // Only borrowed: the caller's actions must outlive the step.
    log_.actions = actions;
    log_.path = "steps[" + std::to_string(index) + "]";
    platform::BeginStep(config_.clipboard);
}

StepRecord Host::EndStep(const std::string &who) {
    StepRecord step;
    for (Edit *e : log_.edits) {
        if (e->IsOpen()) {
            if (e->ViolationIfLeftOpen())
                Violate("openEditAtReturn", who + " returned while edit " + std::to_string(e->Number()) +
                                                " was still open; the host discarded it");
            // Done whether or not a violation was noted, and before Outcome below, so that the
            // record shows the edit as discarded.
            e->Discard();
        }
        step.edits.push_back(e->Outcome());
    }
    panels_->EndStep(who);
    platform::StepClipboard clip = platform::EndStep();
    if (clip.leftOpen) Violate("clipboardLeftOpen", who + " left the clipboard open");
    if (clip.leakedBlocks > 0)
        Violate("leakedGlobalBlock", who + " left " + std::to_string(clip.leakedBlocks) +
                                         " GlobalAlloc block(s) neither freed nor handed to the clipboard");
    // Copied after the edits, panels and clipboard are closed, so anything logged during that work
    // is still in the record.
    step.messages = log_.messages;
    step.panels = log_.panels;
    step.clipboard = clip.text;
    step.trace = log_.trace;
    return step;
}

StepRecord Host::RunCommand(int index, const std::string &name, ActivateFunc *activate, void *serverData,
                            const std::vector<PanelAction> *actions) {
    BeginStep(index, actions);
    // The command lives on this stack frame, so the module may use it only until activate returns.
    LWModCommand command{};
    command.editBegin = Edit::BeginThunk;
    int status = activate(1, Global(), &command, serverData);
    // Actions no panel took are shown, so that a scenario that expected a panel says so.
    Json leftover = Json::array();
    if (actions != nullptr)
        for (size_t i = log_.nextAction; i < actions->size(); ++i) leftover.push_back((*actions)[i].given);
    StepRecord step = EndStep(name);
    step.server = name;
    step.status = status;
    step.unplayed = leftover;
    return step;
}

Json Host::Maps() const {
    Json maps = Json::object();
    for (const UVMap &m : mesh_.maps) {
        // One slot per mesh point, null where the map has no value: three points with a value on
        // the second alone give [null, [u, v], null]. Corners are listed sparsely instead, as
        // [key.first, key.second, u, v].
        Json points(mesh_.points.size(), Json(nullptr));
        m.points.ForEach([&](uint32_t p, const UV &uv) {
            if (p < points.size()) points[p] = UVJson(uv.u, uv.v);
        });
        Json corners = Json::array();
        for (const auto &[key, uv] : m.corners)
            corners.push_back({key.first, key.second, FloatJson(uv.u), FloatJson(uv.v)});
        maps[m.name] = {{"points", points}, {"corners", corners}};
    }
    return maps;
}

} // namespace hostsim
