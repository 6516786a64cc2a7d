// The short readable form of a played scenario (`orbhost scenario FILE --summary`).
#pragma once

#include <string>

#include "play.h"

namespace orbhost {

std::string Summary(const Scenario &scenario, const PlayResult &result);

} // namespace orbhost
