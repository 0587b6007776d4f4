/*
 * Rethrows the held exception to learn its dynamic type, then demangles that name.
 */
#include "app/core/services/rest/nom_type_erreur.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

QString nomTypeErreur(std::exception_ptr erreur)
{
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception& e) {
        // The type_info object has static lifetime, so the pointer stays valid after the handler.
        type = &typeid(e);
    } catch (...) {
        return QStringLiteral("inconnue");
    }
    int etat = 0;
    // The demangled buffer comes from malloc, hence free as its deleter.
    std::unique_ptr<char, decltype(&std::free)> nom(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &etat), &std::free);
    return QString::fromUtf8(etat == 0 && nom ? nom.get() : type->name());
}
