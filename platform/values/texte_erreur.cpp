#include "platform/values/texte_erreur.h"

#include "platform/values/erreur.h"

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
