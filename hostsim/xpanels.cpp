/*
 * Serves a module's panel calls and keeps a record of what it asked for. The constructor fills a
 * table of plain functions, which carry no object, so each one reaches its panels through
 * Host::Current(). A panel's id is the address of its Panel, and the calls that take an id pass it
 * through Find before touching anything. Panels stay in panels_ after their destroy, merely
 * flagged, so that late calls can be told apart and the step's record still shows them. Misuse by
 * the module goes to Host::Violate and the call then returns.
 */
#include "xpanels.h"

#include <cstdio>

#include "host.h"

namespace hostsim {

namespace {

// Tables and lists from the module end with a zero entry; a bound keeps a missing end from
// running away.
constexpr int kMaxEntries = 1000;

// The longest text is "0xFFFFFFFF", ten characters and the NUL, so 16 bytes are enough.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
    return text;
}

} // namespace

XPanels::XPanels(Host &host) : host_(host) {
    funcs_.version = 1;
    funcs_.create = Create;
    funcs_.destroy = Destroy;
    funcs_.describe = Describe;
    funcs_.hint = Hint;
    funcs_.viewInst = ViewInst;
    funcs_.setData = SetData;
    funcs_.getData = GetData;
}

// Searches from the newest back and passes over destroyed panels: if the step's second panel is
// destroyed, its first is returned.
XPanels::Panel *XPanels::Latest() {
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
        if ((*it)->step == host_.step() && !(*it)->destroyed) return it->get();
    return nullptr;
}

// The id is compared with the known addresses and not dereferenced, so a made-up one is reported
// instead of followed. A null id matches no panel and is reported too. Without a current host the
// result is null with no report.
XPanels::Panel *XPanels::Find(LWXPanelID id, const char *call) {
    Host *host = Host::Current();
    if (host == nullptr) return nullptr;
    for (auto &p : host->xpanels().panels_)
        if (reinterpret_cast<LWXPanelID>(p.get()) == id) {
            if (!p->destroyed) return p.get();
            host->Violate("unknownPanel", std::string("XPanel ") + call + " after its destroy");
            return nullptr;
        }
    host->Violate("unknownPanel", std::string("XPanel ") + call + " with a panel the host never gave out");
    return nullptr;
}

LWXPanelID XPanels::Create(int type, LWXPanelControl *controls) {
    Host *host = Host::Current();
    if (host == nullptr || !host->config().xpanelCreate) return nullptr;
    // Built aside and added to panels_ only once the whole table is read: a refused table leaves
    // no panel behind.
    auto panel = std::make_unique<Panel>();
    panel->step = host->step();
    panel->type = type;
    if (controls == nullptr) {
        host->Violate("nullArgument", "XPanel create without a control table");
        return nullptr;
    }
    for (int i = 0; controls[i].cid != 0; ++i) {
        // 1000 entries and then the zero entry pass; a nonzero entry at index 1000 refuses the
        // table.
        if (i == kMaxEntries) {
            host->Violate("badTable", "XPanel control table without its end entry");
            return nullptr;
        }
        const LWXPanelControl &c = controls[i];
        // The three lists run in parallel: the same index means the same control in each, so a
        // null label still takes a place.
        panel->controlIds.push_back(c.cid);
        panel->labels.push_back(c.label ? c.label : "");
        panel->controls.push_back({{"id", c.cid}, {"label", TextJson(c.label)}, {"class", TextJson(c.ctrlclass)}});
    }
    host->xpanels().panels_.push_back(std::move(panel));
    // The list holds pointers, so a Panel keeps its address, and with it its id, when the vector
    // grows.
    return reinterpret_cast<LWXPanelID>(host->xpanels().panels_.back().get());
}

void XPanels::Destroy(LWXPanelID id) {
    if (Panel *p = Find(id, "destroy")) p->destroyed = true;
}

// A new description replaces the earlier one, and a null table counts as an empty one. A table
// that passes the bound is reported, but its first 1000 values and the callbacks are kept.
void XPanels::Describe(LWXPanelID id, LWXPanelDataDesc *values, LWXPanelGetFunc *get, LWXPanelSetFunc *set) {
    Panel *p = Find(id, "describe");
    if (p == nullptr) return;
    p->values.clear();
    for (int i = 0; values != nullptr && values[i].vid != 0; ++i) {
        if (i == kMaxEntries) {
            Host::Current()->Violate("badTable", "XPanel value table without its end entry");
            break;
        }
        p->values.push_back(
            {values[i].vid, values[i].name ? values[i].name : "", values[i].datatype ? values[i].datatype : ""});
    }
    p->get = get;
    p->set = set;
    p->described = true;
}

// A hint list: tag, then the tag's arguments, repeated; a 0 tag ends it.
void XPanels::Hint(LWXPanelID id, uint32_t, void **hints) {
    Panel *p = Find(id, "hint");
    if (p == nullptr || hints == nullptr) return;
    Host &host = *Host::Current();
    // Counts slots, not hints: a known hint takes three, so i runs 0, 3, ... 999 and at most 334
    // hints are read.
    for (int i = 0; i < kMaxEntries;) {
        uint32_t tag = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hints[i]));
        if (tag == 0) return;
        uint32_t control = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hints[i + 1]));
        if (tag == XPTAG_BUTNOTIFY) {
            auto *callback = reinterpret_cast<LWXPanelBtnClickFunc *>(hints[i + 2]);
            // A later callback for the same control replaces the earlier one here, while the hints
            // list keeps both.
            p->buttons[control] = callback;
            p->hints.push_back({{"tag", "buttonNotify"}, {"control", control}, {"callback", callback != nullptr}});
            i += 3;
        } else if (tag == XPTAG_STRLIST) {
            auto *items = static_cast<const char *const *>(hints[i + 2]);
            Json list = Json::array();
            for (int k = 0; items != nullptr && items[k] != nullptr && k < kMaxEntries; ++k) list.push_back(items[k]);
            p->hints.push_back({{"tag", "stringList"}, {"control", control}, {"items", list}});
            i += 3;
        } else {
            // The arguments of an unknown tag cannot be told from the list itself.
            host.Violate("badHint", "XPanel hint with tag " + Hex(tag) + ", which this host does not know");
            return;
        }
    }
    host.Violate("badHint", "XPanel hint list without its end");
}

void XPanels::ViewInst(LWXPanelID id, void *instance) {
    if (Panel *p = Find(id, "viewInst")) {
        p->instance = instance;
        p->instanceSet = true;
    }
}

// The control id is not checked against the panel's controls; a second call for the same id
// replaces the first pointer.
void XPanels::SetData(LWXPanelID id, uint32_t cid, void *data) {
    if (Panel *p = Find(id, "setData")) p->data[cid] = data;
}

void *XPanels::GetData(LWXPanelID id, uint32_t cid) {
    Panel *p = Find(id, "getData");
    if (p == nullptr) return nullptr;
    auto it = p->data.find(cid);
    // An id with nothing stored and an id stored as null give the same answer.
    return it == p->data.end() ? nullptr : it->second;
}

Json XPanels::StepRecord(void *toolInstance) const {
    // Pointers are recorded by what they are to the tool, not as addresses. Null is tested first,
    // so a null pointer stays null even when toolInstance is null.
    auto who = [&](void *v) -> Json {
        if (v == nullptr) return nullptr;
        return v == toolInstance ? Json("instance") : Json("other");
    };
    Json list = Json::array();
    // Goes in the order of creation and includes destroyed panels, unlike Latest.
    for (const auto &p : panels_) {
        if (p->step != host_.step()) continue;
        Json values = Json::array();
        for (const Value &v : p->values) values.push_back({{"id", v.vid}, {"name", v.name}, {"type", v.type}});
        Json data = Json::array();
        for (const auto &[cid, d] : p->data) data.push_back({{"control", cid}, {"data", who(d)}});
        list.push_back({{"type", p->type},
                        {"controls", p->controls},
                        {"hints", p->hints},
                        {"values", values},
                        {"callbacks", {{"get", p->get != nullptr}, {"set", p->set != nullptr}}},
                        {"instance", p->instanceSet ? who(p->instance) : Json(nullptr)},
                        {"data", data},
                        {"destroyed", p->destroyed}});
    }
    return list;
}

} // namespace hostsim
