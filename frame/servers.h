// The server table and the names the host knows the servers by. A command's panel takes its
// title from here, so the two never differ.
#pragma once

#include "host_api.h"

extern const char kNameSetAlign[];
extern const char kNameXSymmetrize[];
extern const char kNameYSymmetrize[];
extern const char kNameRoundUVValue[];
extern const char kNameSymTool[];
extern const char kNameSymPol[];
extern const char kNameGetAngle[];
extern const char kNameGetLength[];
extern const char kNameRotX[];
extern const char kNameRotY[];

extern const ServerRecord ServerTable[];

// Activations, each in its own command unit.
extern "C" {
int ActivateSetAlign(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateRoundUVValue(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateGetAngle(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateGetLength(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateXSymmetrize(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateYSymmetrize(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateSymPol(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateSymTool(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateRotX(int version, GlobalFunc *global, void *local, void *serverData);
int ActivateRotY(int version, GlobalFunc *global, void *local, void *serverData);
}
