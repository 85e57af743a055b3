#pragma once
// libsup_framework is built with hidden symbols: what other targets use is marked with this.
#define SUP_FRAMEWORK_EXPORT __attribute__((visibility("default")))
