// The XPanel services ("LWXPanel"): panels made from a control table, their decoded hints,
// the described values with the get and set callbacks, the instance and the data stored by
// control id. The tool step plays value edits and button clicks through them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../frame/host_api.h"
#include "json.h"

namespace hostsim {

class Host;

class XPanels {
public:
    struct Value {
        uint32_t vid;
        std::string name;
        std::string type; // "integer", "float", ...
    };
    struct Panel {
        int step = -1;
        int type = 0;
        bool destroyed = false;
        Json controls = Json::array(); // [{"id", "label", "class"}]
        std::vector<uint32_t> controlIds;
        std::vector<std::string> labels;
        Json hints = Json::array();
        std::map<uint32_t, LWXPanelBtnClickFunc *> buttons;
        std::vector<Value> values;
        LWXPanelGetFunc *get = nullptr;
        LWXPanelSetFunc *set = nullptr;
        bool described = false;
        void *instance = nullptr;
        bool instanceSet = false;
        std::map<uint32_t, void *> data;
    };

    explicit XPanels(Host &host);
    LWXPanelFuncs *Services() { return &funcs_; }
    // The last panel made in the current step, or null.
    Panel *Latest();
    LWXPanelID IdOf(const Panel &panel) const { return reinterpret_cast<LWXPanelID>(const_cast<Panel *>(&panel)); }
    // The panels made in the current step, with `instance` telling whether each one's instance
    // and stored data are the given tool instance.
    Json StepRecord(void *toolInstance) const;

private:
    static Panel *Find(LWXPanelID id, const char *call);
    static LWXPanelID Create(int type, LWXPanelControl *controls);
    static void Destroy(LWXPanelID panel);
    static void Describe(LWXPanelID panel, LWXPanelDataDesc *values, LWXPanelGetFunc *get, LWXPanelSetFunc *set);
    static void Hint(LWXPanelID panel, uint32_t id, void **hints);
    static void ViewInst(LWXPanelID panel, void *instance);
    static void SetData(LWXPanelID panel, uint32_t cid, void *data);
    static void *GetData(LWXPanelID panel, uint32_t cid);

    Host &host_;
    LWXPanelFuncs funcs_{};
    std::vector<std::unique_ptr<Panel>> panels_;
};

} // namespace hostsim
