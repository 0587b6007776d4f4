#pragma once

// The request header that carries a client's operation id: the backend applies a commit or a function
// call that bears an id it has already seen once.
inline constexpr char enteteIdOperation[] = "X-Talvo-Id-Operation";
