#pragma once
// Early return on error for std::expected results. libstdc++ 12 has no monadic operations on
// std::expected, so results are checked plainly with these macros.

#include <expected>
#include <utility>

#define KERV_CONCAT_INNER(a, b) a##b
#define KERV_CONCAT(a, b) KERV_CONCAT_INNER(a, b)

// KERV_TRY(decl, expr): evaluates expr (a std::expected); on error returns its error from the
// enclosing function, otherwise declares `decl` initialised with the moved value.
//   KERV_TRY(auto count, read_u16_le_at(data, 4));
#define KERV_TRY(decl, expr) KERV_TRY_IMPL(decl, expr, KERV_CONCAT(kerv_try_result_, __LINE__))
#define KERV_TRY_IMPL(decl, expr, tmp)                                                           \
    auto tmp = (expr);                                                                           \
    if (!tmp.has_value())                                                                        \
        return std::unexpected(std::move(tmp).error());                                          \
    decl = std::move(tmp).value()

// KERV_TRY_VOID(expr): for results without a value (std::expected<void, E>) or whose value is
// not needed.
#define KERV_TRY_VOID(expr) KERV_TRY_VOID_IMPL(expr, KERV_CONCAT(kerv_try_result_, __LINE__))
#define KERV_TRY_VOID_IMPL(expr, tmp)                                                            \
    do {                                                                                         \
        auto tmp = (expr);                                                                       \
        if (!tmp.has_value())                                                                    \
            return std::unexpected(std::move(tmp).error());                                      \
    } while (false)
