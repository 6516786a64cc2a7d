// A tiny stand-in for the host's classic panel services, for unit tests of panel code: it keeps
// what the module set on one panel and its controls, and lets a test play the user through
// `onOpen` (called inside the blocking open, after the open callback).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/host_api.h"

namespace fakepanel {

struct Panel;

struct Control {
    LWControl base; // the module's handle; its priv leads back here
    Panel *panel = nullptr;
    size_t index = 0;
    std::string type;
    std::string label;
    std::map<int, LWValue> attributes; // the last record set per attribute
    std::vector<int> draws;            // draw modes in call order
    int activations = 0;               // sets of the activate-for-typing attribute

    int32_t Int(int attribute = CTL_VALUE) const { return Find(attribute).intv; }
    double Float(int attribute = CTL_VALUE) const { return Find(attribute).flt; }
    void SetInt(int32_t v, int attribute = CTL_VALUE) {
        LWValue value = {};
        value.type = LWT_INTEGER;
        value.intv = v;
        attributes[attribute] = value;
    }
    void SetFloat(double v, int attribute = CTL_VALUE) {
        LWValue value = {};
        value.type = LWT_FLOAT;
        value.flt = v;
        attributes[attribute] = value;
    }
    int LastDraw() const { return draws.empty() ? 0 : draws.back(); }
    LWValue Find(int attribute) const {
        auto it = attributes.find(attribute);
        return it == attributes.end() ? LWValue{} : it->second;
    }
};

struct Panel {
    std::string title;
    std::vector<std::unique_ptr<Control>> controls;
    std::vector<std::pair<size_t, int>> drawLog; // (control index, mode) across all controls
    std::vector<int> attributeOrder;  // panel attributes in the order they were set
    std::map<int, int32_t> integers;  // x, y, width, height
    std::map<int, void *> pointers;   // callbacks and user data
    int openFlags = -1;
    bool closed = false;
    bool destroyed = false;

    LWPanelID Id() { return reinterpret_cast<LWPanelID>(this); }
    LWControl *Handle(size_t i) { return &controls.at(i)->base; }
    LWPanKeyFunc *KeyHandler() { return reinterpret_cast<LWPanKeyFunc *>(pointers[PAN_USERKEYS]); }
    LWPanOpenFunc *OpenHandler() {
        return reinterpret_cast<LWPanOpenFunc *>(pointers[PAN_USEROPEN]);
    }
    int Key(uint32_t code) { return KeyHandler()(Id(), pointers[PAN_USERDATA], code); }
};

// One services record with at most one live panel.
class Services {
  public:
    LWPanelFuncs funcs = {};
    std::unique_ptr<Panel> panel;
    bool failCreate = false;
    // Plays the user while the panel is open; its result is what open returns.
    std::function<int(Panel &)> onOpen = [](Panel &) { return 1; };

    Services() {
        current = this;
        funcs.create = Create;
        funcs.destroy = [](LWPanelID id) { AsPanel(id)->destroyed = true; };
        funcs.open = Open;
        funcs.close = [](LWPanelID id) { AsPanel(id)->closed = true; };
        funcs.set = Set;
        funcs.get = [](LWPanelID, int, void *) {};
        funcs.addControl = AddControl;
    }
    ~Services() { current = nullptr; }
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    // A panel with n plain controls, for the callbacks alone.
    Panel &MakePanel(size_t n) {
        Create("test", nullptr);
        for (size_t i = 0; i < n; ++i) AddControl(panel->Id(), "ChoiceControl", nullptr, "");
        return *panel;
    }

  private:
    static inline Services *current = nullptr;

    static Panel *AsPanel(LWPanelID id) { return reinterpret_cast<Panel *>(id); }
    static Control *AsControl(LWControl *c) { return static_cast<Control *>(c->priv); }

    static LWPanelID Create(const char *title, void *) {
        if (current->failCreate) return nullptr;
        current->panel = std::make_unique<Panel>();
        current->panel->title = title;
        return current->panel->Id();
    }
    static int Open(LWPanelID id, int flags) {
        Panel *p = AsPanel(id);
        p->openFlags = flags;
        if (LWPanOpenFunc *open = p->OpenHandler()) open(id, p->pointers[PAN_USERDATA]);
        return current->onOpen(*p);
    }
    static void Set(LWPanelID id, int attribute, void *value) {
        Panel *p = AsPanel(id);
        p->attributeOrder.push_back(attribute);
        if (attribute <= PAN_H)
            p->integers[attribute] = *static_cast<int32_t *>(value);
        else
            p->pointers[attribute] = value;
    }
    static LWControl *AddControl(LWPanelID id, const char *type, LWPanControlDesc *,
                                 const char *label) {
        auto c = std::make_unique<Control>();
        c->base.draw = [](LWControl *h, int mode) {
            Control *self = AsControl(h);
            self->draws.push_back(mode);
            self->panel->drawLog.push_back({self->index, mode});
        };
        c->base.get = [](LWControl *h, int attribute, LWValue *value) {
            *value = AsControl(h)->Find(attribute);
        };
        c->base.set = [](LWControl *h, int attribute, LWValue *value) {
            AsControl(h)->attributes[attribute] = *value;
            if (attribute == CTL_ACTIVATE) ++AsControl(h)->activations;
        };
        c->base.priv = c.get();
        c->panel = AsPanel(id);
        c->index = AsPanel(id)->controls.size();
        c->type = type;
        c->label = label;
        AsPanel(id)->controls.push_back(std::move(c));
        return &AsPanel(id)->controls.back()->base;
    }
};

} // namespace fakepanel
