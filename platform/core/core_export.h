#pragma once
// libsup_core is built with hidden symbols: what other targets use is marked with this.
#define SUP_CORE_EXPORT __attribute__((visibility("default")))
