// The services records the fake hosts of the unit tests hand the module, filled member by
// member: the tests build against any declaration of the host's records.
#pragma once

#include "frame/host_api.h"

inline LWStateQueryFuncs StateQueryWith(const char *(*vmap)(int kind, LWID *type)) {
    LWStateQueryFuncs query{};
    query.vmap = vmap;
    return query;
}

inline LWMessageFuncs MessagesWith(void (*info)(const char *, const char *),
                                   void (*error)(const char *, const char *),
                                   void (*warning)(const char *, const char *)) {
    LWMessageFuncs message{};
    message.info = info;
    message.error = error;
    message.warning = warning;
    return message;
}
