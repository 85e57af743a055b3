#pragma once
// The module is built with hidden symbols; what the host and the other modules may reach is marked.
#define SUP036_EXPORT __attribute__((visibility("default")))
