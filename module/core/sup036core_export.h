#pragma once
// libsup036core is built with hidden symbols: what other targets use is marked with this.
#define SUP036CORE_EXPORT __attribute__((visibility("default")))
