#pragma once
// libsup_mail is built with hidden symbols: what other targets use is marked with this.
#define SUP_MAIL_EXPORT __attribute__((visibility("default")))
