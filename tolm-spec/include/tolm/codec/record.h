// The whole record codec: descriptions, entry points and the generic walks.
//
// For code that describes and uses records in one source file (tests, records private to
// a source file). A record's header includes describe.h instead; see there.
#pragma once

#include "tolm/codec/define.h"
