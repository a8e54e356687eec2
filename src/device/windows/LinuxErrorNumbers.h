#pragma once

// A capture's URB status is Linux's usbmon status, a negative Linux errno, whatever system
// writes or reads the file; Windows' <errno.h> numbers differ (and lack some), so on Windows the
// capture code sees Linux's. Included last, by that code alone.

#include <cerrno>

#undef EPIPE
#undef ECONNRESET
#undef ENODEV
#undef ETIMEDOUT
#undef EOVERFLOW
#undef EPROTO
#undef ENOENT
#undef EIO
#undef ESHUTDOWN
#undef EACCES
#undef EINVAL
#undef ENOMEM
#undef EREMOTEIO
#undef EOPNOTSUPP
#undef EILSEQ
#undef EINPROGRESS
#define EPIPE 32
#define ECONNRESET 104
#define ENODEV 19
#define ETIMEDOUT 110
#define EOVERFLOW 75
#define EPROTO 71
#define ENOENT 2
#define EIO 5
#define ESHUTDOWN 108
#define EACCES 13
#define EINVAL 22
#define ENOMEM 12
#define EREMOTEIO 121
#define EOPNOTSUPP 95
#define EILSEQ 84
#define EINPROGRESS 115
