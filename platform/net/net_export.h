#pragma once
// libsup_net is built with hidden symbols: what other targets use is marked with this.
#define SUP_NET_EXPORT __attribute__((visibility("default")))
