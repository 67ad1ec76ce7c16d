// SPDX-License-Identifier: MIT
// constructed.h - Runner and Shape objects made without their constructor
// (a crafted pickle, cls.__new__) hold no C++ value: every use of one raises
// ValueError instead of touching it.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include <pybind11/pybind11.h>

namespace primovapy {

namespace py = pybind11;

inline constexpr char runnerName[] = "Runner";
inline constexpr char shapeName[] = "Shape";

[[noreturn]] inline void notConstructed(const char* name)
{
    throw py::value_error(std::string("this primova.") + name +
                          " was made without its constructor (a damaged pickle or " + name +
                          ".__new__) and holds nothing");
}

// The value an object of the class holds. pybind11 gives such an object
// storage it never constructed, so the holder's flag tells, not the pointer.
template <class T>
T& constructedIn(py::handle object, const char* name)
{
    using Plain = std::remove_const_t<T>;
    if (!py::isinstance<Plain>(object))
        throw py::type_error(std::string("expected a primova.") + name + ", got " +
                             std::string(py::str(py::type::handle_of(object).attr("__name__"))));
    py::detail::value_and_holder held = reinterpret_cast<py::detail::instance*>(object.ptr())
                                            ->get_value_and_holder(py::detail::get_type_info(typeid(Plain)));
    if (!held.holder_constructed())
        notConstructed(name);
    return *held.template value_ptr<Plain>();
}

// A member function bound with the check before the call.
template <const char* Name, class C, class R, class... A>
auto checked(R (C::*f)(A...))
{
    return [f](py::handle self, A... args) -> R { return (constructedIn<C>(self, Name).*f)(std::forward<A>(args)...); };
}

template <const char* Name, class C, class R, class... A>
auto checked(R (C::*f)(A...) const)
{
    return [f](py::handle self, A... args) -> R { return (constructedIn<C>(self, Name).*f)(std::forward<A>(args)...); };
}

} // namespace primovapy
