#pragma once
// The one way to include asio. asio picks how it allocates its handlers' memory (aligned_alloc
// or operator new) from macros that libstdc++'s own headers define, so a unit that included
// <asio.hpp> before any standard header chose differently from one that didn't, and memory
// allocated in one unit was freed by another's deallocator. A standard header first, and the
// configuration set here, make every unit choose alike.
#include <cstddef>

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE  // header-only, no Boost
#endif

#include <asio.hpp>
