// The host's plug-in interface, from the one folder the build names: our own declarations in
// host/ by default, or a folder of the host's own headers (the CMake cache variable
// ORBTOOLS_HOST_INCLUDE puts it first on the include path and defines ORB_HOST_USER_HEADERS).
// Every source of the module, the simulator and the runner reaches the host's names through
// this header alone, so that one build never mixes two declarations of the same record.
#pragma once

#ifdef ORB_HOST_USER_HEADERS
#include <lwtypes.h>
#include <lwmeshedit.h>
#include <lwpanel.h>
#include <lwtool.h>
#include <lwxpanel.h>
#else
// Ours carry layout checks; a user's headers are taken as the host made them.
#include "../host/lwtypes.h"
#include "../host/lwmeshedit.h"
#include "../host/lwpanel.h"
#include "../host/lwtool.h"
#include "../host/lwxpanel.h"
#endif
