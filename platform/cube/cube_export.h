#pragma once
// libsup_cube is built with hidden symbols: what other targets use is marked with this.
#define SUP_CUBE_EXPORT __attribute__((visibility("default")))
