// The classic panel services ("LWPanelServices"): panels, their controls with decoded
// descriptions, attributes, draw modes and value records, and the scripted user who plays a
// step's panel actions while a panel is open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../frame/host_api.h"
#include "json.h"
#include "step_record.h"

namespace hostsim {

class Host;

class ClassicPanels {
public:
    explicit ClassicPanels(Host &host);
    ~ClassicPanels();
    ClassicPanels(const ClassicPanels &) = delete;
    ClassicPanels &operator=(const ClassicPanels &) = delete;

    LWPanelFuncs *Services() { return &funcs_; }
    // Panels the step created and did not destroy are reported.
    void EndStep(const std::string &who);

    struct Control;
    struct Panel;
    // The panel created last while this host lives, destroyed or not; null before the first.
    Panel *LastCreated();

private:
    static Panel *FindPanel(LWPanelID id, const char *call);
    static Control *FindControl(LWControl *control, const char *call);
    int Open(Panel &panel, int flags);
    bool Play(Panel &panel, std::vector<PanelKey> &keys, int &result);
    bool SetByUser(Panel &panel, Control &control, const struct PanelAction &action);
    Json Record(const Panel &panel, const Json &initial, const std::vector<PanelKey> &keys, const Json &unplayed,
                int flags, int result) const;

    static LWPanelID Create(const char *title, void *reserved);
    static void Destroy(LWPanelID panel);
    static int OpenThunk(LWPanelID panel, int flags);
    static void Close(LWPanelID panel);
    static void SetThunk(LWPanelID panel, int attribute, void *value);
    static void GetThunk(LWPanelID panel, int attribute, void *value);
    static LWControl *AddControl(LWPanelID panel, const char *type, LWPanControlDesc *desc, const char *label);
    static void DrawControl(LWControl *control, int mode);
    static void GetControl(LWControl *control, int attribute, LWValue *value);
    static void SetControl(LWControl *control, int attribute, LWValue *value);

    Host &host_;
    LWPanelFuncs funcs_{};
    std::vector<std::unique_ptr<Panel>> panels_;
};

} // namespace hostsim
