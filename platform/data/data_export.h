#pragma once
// libsup_data is built with hidden symbols: what other targets use is marked with this.
#define SUP_DATA_EXPORT __attribute__((visibility("default")))
