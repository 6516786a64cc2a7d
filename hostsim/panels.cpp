// Panel and control records: create, destroy, attributes, controls and their value records.
#include "panels.h"

#include <algorithm>
#include <cstring>

#include "host.h"
#include "panel_records.h"

namespace hostsim {

// The table holds plain function pointers, so the static functions carry no object; they reach
// this one through Host::Current().
ClassicPanels::ClassicPanels(Host &host) : host_(host) {
    funcs_.create = Create;
    funcs_.destroy = Destroy;
    funcs_.open = OpenThunk;
    funcs_.close = Close;
    funcs_.set = SetThunk;
    funcs_.get = GetThunk;
    funcs_.addControl = AddControl;
}

ClassicPanels::~ClassicPanels() = default;

ClassicPanels::Panel *ClassicPanels::LastCreated() { return panels_.empty() ? nullptr : panels_.back().get(); }

// Looks only at panels of the current step, so it has to run before the host's step number moves
// on. A panel left over from an earlier step is not reported again.
void ClassicPanels::EndStep(const std::string &who) {
    for (auto &p : panels_)
        if (p->step == host_.step() && !p->destroyed)
            host_.Violate("panelNotDestroyed", who + " left panel \"" + p->title + "\" undestroyed");
}

// An ID is the address of the panel's record. It is compared with the known addresses before
// anything is read through it, so a stray ID ends in a violation. Destroyed records stay in the
// list, which keeps their addresses from being reused and lets a call after destroy be told from
// an unknown ID. Callers can count on a current host whenever the result is not null.
ClassicPanels::Panel *ClassicPanels::FindPanel(LWPanelID id, const char *call) {
    Host *host = Host::Current();
    if (host == nullptr) return nullptr;
    for (auto &p : host->panels().panels_)
        if (reinterpret_cast<LWPanelID>(p.get()) == id) {
            if (!p->destroyed) return p.get();
            host->Violate("unknownPanel", std::string(call) + " on panel \"" + p->title + "\" after its destroy");
            return nullptr;
        }
    host->Violate("unknownPanel", std::string(call) + " with a panel the host never gave out");
    return nullptr;
}

// Searches by the handle's address and does not read priv, because the pointer may not be one of
// ours. Controls of destroyed panels are still found, so their use gets its own message.
ClassicPanels::Control *ClassicPanels::FindControl(LWControl *control, const char *call) {
    Host *host = Host::Current();
    if (host == nullptr) return nullptr;
    for (auto &p : host->panels().panels_)
        for (auto &c : p->controls)
            if (&c->handle == control) {
                if (!p->destroyed) return c.get();
                host->Violate("unknownControl",
                              std::string(call) + " on a control of destroyed panel \"" + p->title + "\"");
                return nullptr;
            }
    host->Violate("unknownControl", std::string(call) + " with a control the host never gave out");
    return nullptr;
}

// When the configuration refuses panels the module just gets null, with no violation. The ID
// points to the record on the heap, so it stays valid when the list grows.
LWPanelID ClassicPanels::Create(const char *title, void *) {
    Host *host = Host::Current();
    if (host == nullptr || !host->config().panelCreate) return nullptr;
    auto panel = std::make_unique<Panel>();
    panel->step = host->step();
    panel->title = title ? title : "";
    host->panels().panels_.push_back(std::move(panel));
    return reinterpret_cast<LWPanelID>(host->panels().panels_.back().get());
}

// Only marks the record; it lives as long as this object, for FindPanel's messages and for
// LastCreated. Destroying an open panel is reported, yet the mark is still set, and Open can
// finish with the record.
void ClassicPanels::Destroy(LWPanelID id) {
    Panel *p = FindPanel(id, "destroy");
    if (p == nullptr) return;
    if (p->open) Host::Current()->Violate("destroyWhileOpen", "destroy of panel \"" + p->title + "\" while it is open");
    p->destroyed = true;
}

// Only asks for the close: Play sees the flag before its next action, and Open then ends the
// session. On a panel that is not open it does nothing, and Open clears the flag at the start of
// each session.
void ClassicPanels::Close(LWPanelID id) {
    Panel *p = FindPanel(id, "close");
    if (p != nullptr && p->open) p->closeRequested = true;
}

namespace {

const char *AttributeName(int attribute) {
    switch (attribute) {
    case PAN_X:
        return "x";
    case PAN_Y:
        return "y";
    case PAN_W:
        return "width";
    case PAN_H:
        return "height";
    case PAN_USEROPEN:
        return "userOpen";
    case PAN_USERDATA:
        return "userData";
    case PAN_USERKEYS:
        return "userKeys";
    default:
        // Null doubles as the test for an unknown attribute in both SetThunk and GetThunk.
        return nullptr;
    }
}

} // namespace

void ClassicPanels::SetThunk(LWPanelID id, int attribute, void *value) {
    Panel *p = FindPanel(id, "set");
    if (p == nullptr) return;
    // Noted before any check, so refused attributes are in the order list too.
    p->setOrder.push_back(attribute);
    Host &host = *Host::Current();
    const char *name = AttributeName(attribute);
    if (name == nullptr) {
        host.Violate("badAttribute", "panel set of attribute " + std::to_string(attribute));
        return;
    }
    // Position and size come as the address of an integer; the callbacks and the user data below
    // come as the pointer itself. That is why null is an error here but clears the field there.
    if (attribute <= PAN_H) {
        if (value == nullptr) {
            host.Violate("nullArgument", std::string("panel set of ") + name + " with a null address");
            return;
        }
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        // The attribute is used as an index, so this order has to match the values of PAN_X to
        // PAN_H, starting at 0. GetThunk's array relies on the same order.
        int32_t *fields[] = {&p->x, &p->y, &p->width, &p->height};
        *fields[attribute] = v;
        p->attrs[name] = v;
        return;
    }
    if (attribute == PAN_USEROPEN) {
        p->openCallback = reinterpret_cast<LWPanOpenFunc *>(value);
        p->attrs[name] = value != nullptr;
    } else if (attribute == PAN_USERKEYS) {
        p->keyCallback = reinterpret_cast<LWPanKeyFunc *>(value);
        p->attrs[name] = value != nullptr;
    } else {
        p->userData = value;
        // The services record itself is what the module's panels hand their callbacks.
        p->attrs[name] = value == nullptr                    ? Json(nullptr)
                         : value == host.panels().Services() ? Json("services")
                                                             : Json("other");
    }
}

// Unlike set, get writes through the address for every attribute: four bytes for position and
// size, a whole pointer for the rest. The caller's storage has to fit the attribute asked for.
void ClassicPanels::GetThunk(LWPanelID id, int attribute, void *value) {
    Panel *p = FindPanel(id, "get");
    if (p == nullptr) return;
    Host &host = *Host::Current();
    if (AttributeName(attribute) == nullptr) {
        host.Violate("badAttribute", "panel get of attribute " + std::to_string(attribute));
        return;
    }
    if (value == nullptr) {
        host.Violate("nullArgument", "panel get with a null address");
        return;
    }
    if (attribute <= PAN_H) {
        int32_t fields[] = {p->x, p->y, p->width, p->height};
        std::memcpy(value, &fields[attribute], sizeof(int32_t));
    } else {
        void *v = attribute == PAN_USEROPEN   ? reinterpret_cast<void *>(p->openCallback)
                  : attribute == PAN_USERKEYS ? reinterpret_cast<void *>(p->keyCallback)
                                              : p->userData;
        std::memcpy(value, &v, sizeof v);
    }
}

namespace {

// A null-ended list of texts, bounded so that a list without its end cannot run away.
Json TextList(const char *const *items) {
    // A null list gives an empty array rather than a null value, so Record still writes the entry
    // and SetByUser still takes the range from the items.
    Json list = Json::array();
    for (int i = 0; items != nullptr && items[i] != nullptr && i < 1000; ++i) list.push_back(items[i]);
    return list;
}

// The description's type, read through the member of the kind the type name asks for: each
// kind's record names its own type field, wherever the declarations put it.
int32_t DescriptionType(const LWPanControlDesc &desc, int kind) {
    switch (kind) {
    case DESC_CHOICE:
        return desc.choice.type;
    case DESC_RANGE:
        return desc.range.type;
    case DESC_AREA:
        return desc.area.type;
    case DESC_TEXT:
        return desc.text.type;
    default:
        return desc.type;
    }
}

} // namespace

// The type name decides which description is expected; a description of another type is refused
// before its fields are used. The control joins the panel only at the end, so a refused call
// leaves the panel as it was. The returned handle sits inside the control's own heap record and
// does not move when more controls are added.
LWControl *ClassicPanels::AddControl(LWPanelID id, const char *type, LWPanControlDesc *desc, const char *label) {
    Panel *p = FindPanel(id, "addControl");
    if (p == nullptr) return nullptr;
    Host &host = *Host::Current();
    auto c = std::make_unique<Control>();
    c->panel = p;
    c->type = type ? type : "";
    c->label = label ? label : "";
    const std::string &t = c->type;
    // -1 marks an unknown name, told apart by its sign from the description types.
    const int expected = t == "ChoiceControl" || t == "PopupControl" ? DESC_CHOICE
                         : t == "PercentControl"                     ? DESC_RANGE
                         : t == "ButtonControl"                      ? DESC_AREA
                         : t == "FloatControl"                       ? DESC_FLOAT
                         : t == "TextControl"                        ? DESC_TEXT
                                                                     : -1;
    if (expected < 0) {
        host.Violate("badControl", "addControl of unknown type \"" + t + "\"");
        return nullptr;
    }
    if (desc == nullptr || DescriptionType(*desc, expected) != expected) {
        host.Violate("badControl",
                     "addControl of a " + t + " whose description is not of type " + std::to_string(expected));
        return nullptr;
    }
    // Default layout: stacked top-down at x 3; the module may move them.
    c->x = 3;
    if (expected == DESC_CHOICE) {
        c->kind = Control::Kind::Int;
        c->items = TextList(desc->choice.items);
        // A popup gives its width in the description; choices take 50 per item, so three items
        // make 150.
        c->width = t == "PopupControl" ? desc->choice.third : 50 * static_cast<int32_t>(c->items.size());
    } else if (expected == DESC_RANGE) {
        // A percent field holds a floating value (the alignment panel shows UV x 100 in it); the
        // range is its slider's, not a bound on what is typed.
        c->kind = Control::Kind::Float;
        c->width = desc->range.width;
        c->minimum = desc->range.min;
        c->maximum = desc->range.max;
        // The value starts at the slider's low end, not at 0.
        c->floatValue = c->minimum;
    } else if (expected == DESC_AREA) {
        c->width = desc->area.width;
        c->height = desc->area.height;
        c->rowHeight = c->height;
    } else if (expected == DESC_FLOAT) {
        c->kind = Control::Kind::Float;
        c->width = 80;
    } else {
        c->lines = TextList(desc->text.text);
        size_t longest = 0;
        for (const auto &line : c->lines) longest = std::max(longest, line.get<std::string>().size());
        // Sized from the texts: lines of 2 and 4 characters give a width of 32 and, at 16 per
        // line, a row height of 32.
        c->width = 8 * static_cast<int32_t>(longest);
        c->rowHeight = 16 * static_cast<int32_t>(c->lines.size());
    }
    // Goes below the lowest bottom edge of the controls already there, wherever they have been
    // moved. With one at y 0, 20 high, and one at y 50, 16 high, the new one gets y 66. The first
    // control stays at 0.
    for (const auto &other : p->controls) c->y = std::max(c->y, other->y + other->rowHeight);
    c->handle.draw = DrawControl;
    c->handle.get = GetControl;
    c->handle.set = SetControl;
    // Set before the move below, which hands over ownership but leaves the record at the same
    // address.
    c->handle.priv = c.get();
    p->controls.push_back(std::move(c));
    return &p->controls.back()->handle;
}

// drawMode keeps just the last mode, which Record reports; the panel's list keeps each draw with
// the control's index at that time.
void ClassicPanels::DrawControl(LWControl *control, int mode) {
    Control *c = FindControl(control, "draw");
    if (c == nullptr) return;
    c->drawMode = mode;
    auto &controls = c->panel->controls;
    size_t index = 0;
    while (index < controls.size() && controls[index].get() != c) ++index;
    c->panel->draws.push_back({index, mode});
}

void ClassicPanels::GetControl(LWControl *control, int attribute, LWValue *value) {
    Control *c = FindControl(control, "control get");
    if (c == nullptr) return;
    Host &host = *Host::Current();
    if (value == nullptr) {
        host.Violate("nullArgument", "control get with a null value record");
        return;
    }
    // Preset for the cases below; only the value of a floating control changes it.
    value->type = LWT_INTEGER;
    switch (attribute) {
    case CTL_X:
        value->intv = c->x;
        break;
    case CTL_Y:
        value->intv = c->y;
        break;
    case CTL_W:
        value->intv = c->width;
        break;
    case CTL_VALUE:
        if (c->kind == Control::Kind::Float) {
            value->type = LWT_FLOAT;
            value->flt = c->floatValue;
        } else {
            // Buttons and texts hold no value and answer 0 without a violation.
            value->intv = c->kind == Control::Kind::Int ? c->intValue : 0;
        }
        break;
    case CTL_USEREVENT:
        value->ptr = reinterpret_cast<void *>(c->event);
        break;
    case CTL_USERDATA:
        value->ptr = c->userData;
        break;
    default:
        host.Violate("badAttribute", "control get of attribute " + std::to_string(attribute));
    }
}

void ClassicPanels::SetControl(LWControl *control, int attribute, LWValue *value) {
    Control *c = FindControl(control, "control set");
    if (c == nullptr) return;
    Host &host = *Host::Current();
    if (value == nullptr) {
        host.Violate("nullArgument", "control set with a null value record");
        return;
    }
    // Copied before the attribute and type are checked, so refused sets are in the history too.
    c->sets.push_back({attribute, *value});
    switch (attribute) {
    case CTL_X:
        c->x = value->intv;
        break;
    case CTL_Y:
        c->y = value->intv;
        break;
    case CTL_W:
        c->width = value->intv;
        break;
    case CTL_VALUE:
        if (value->type != LWT_INTEGER && value->type != LWT_FLOAT) {
            host.Violate("badValueType", "control set of a value of type " + std::to_string(value->type));
        } else if (c->kind == Control::Kind::Float) {
            // An integer is accepted here and widened, so a set of 5 stores 5.0. The reverse is
            // refused below, and the integer control keeps its old value.
            c->floatValue = value->type == LWT_FLOAT ? value->flt : value->intv;
        } else if (c->kind == Control::Kind::Int) {
            if (value->type == LWT_FLOAT)
                host.Violate("badValueType", "control set of a floating value on the " + c->type + " \"" + c->label +
                                                 "\", which holds an integer");
            else
                c->intValue = value->intv;
        }
        break;
    case CTL_USEREVENT:
        c->event = reinterpret_cast<LWCtlEventFunc *>(value->ptr);
        break;
    case CTL_USERDATA:
        c->userData = value->ptr;
        break;
    case CTL_ACTIVATE:
        c->activated = true;
        break;
    default:
        host.Violate("badAttribute", "control set of attribute " + std::to_string(attribute));
    }
}

} // namespace hostsim
