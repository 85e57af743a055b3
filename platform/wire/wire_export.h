#pragma once
// libsup_wire is built with hidden symbols: what other targets use is marked with this.
#define SUP_WIRE_EXPORT __attribute__((visibility("default")))
