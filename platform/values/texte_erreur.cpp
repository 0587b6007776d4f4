/*
 * Turns a held exception into text by rethrowing it and catching it by type; the pointer must not
 * be null.
 */
#include "platform/values/texte_erreur.h"

#include <typeinfo>

#include "platform/values/erreur.h"
#include "platform/values/texte_erreur_rendu.h"

QString texteErreur(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const Erreur& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QString texteErreurRendu(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const Erreur& e) {
        // The catch also takes classes derived from Erreur; typeid keeps the prefix for Erreur
        // itself, and the others go on to texteErreur.
        if (typeid(e) == typeid(Erreur)) {
            return QStringLiteral("Exception: ") + e.message();
        }
    } catch (...) {
    }
    return texteErreur(erreur);
}
