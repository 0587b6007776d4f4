/*
 * Runs a form's read or save in one fixed sequence: raise the busy flag, clear the old messages,
 * redraw, await the operation, then report. The flags and messages are references to the caller's
 * state, so after the wait they are touched only if ecran still exists. A failure is redrawn here,
 * while a success returns true before any redraw so the caller can set its own values first.
 * afficherEnvoi puts the save's state into the widgets.
 */
#include "app/presentation/screens/reseau/operations_config_reseau.h"

#include <QLabel>
#include <QPointer>

#include "app/core/services/erreur_fonction_serveur.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/texte_erreur.h"

QCoro::Task<bool> lireConfigReseau(QObject* ecran,
                                   bool& chargement,
                                   std::optional<QString>& erreur,
                                   QString prefixe,
                                   std::function<void()> actualiser,
                                   std::function<QCoro::Task<>()> lecture)
{
    chargement = true;
    erreur.reset();
    actualiser();
    QPointer<QObject> garde(ecran);
    // The failure is kept in a local because the handler runs before the guard is tested, when
    // erreur may already be gone with the form.
    std::optional<QString> echec;
    try {
        co_await lecture();
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!garde)
        co_return false;
    chargement = false;
    if (echec) {
        erreur = prefixe + *echec;
        actualiser();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> enregistrerConfigReseau(QObject* ecran,
                                          bool& envoi,
                                          std::optional<QString>& erreur,
                                          std::optional<QString>& succes,
                                          std::function<void()> actualiser,
                                          std::function<QCoro::Task<>()> ecriture)
{
    envoi = true;
    erreur.reset();
    succes.reset();
    actualiser();
    // Taken before the suspension, this pointer turns null if the form is destroyed during the
    // wait.
    QPointer<QObject> garde(ecran);
    std::optional<QString> echec;
    try {
        co_await ecriture();
    } catch (const CloudFunctionRestException& e) {
        echec = e.message();
    } catch (const ErreurCloud& e) {
        echec = e.message().isEmpty() ? QStringLiteral("Erreur.") : e.message();
    } catch (...) {
        echec = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!garde)
        co_return false;
    envoi = false;
    if (echec) {
        erreur = echec;
        actualiser();
        co_return false;
    }
    // envoi is already false here but nothing has been redrawn, so the form looks busy until the
    // caller refreshes it.
    co_return true;
}

void afficherEnvoi(QLabel* messageErreur,
                   QLabel* messageSucces,
                   QWidget* indicateur,
                   QWidget* bouton,
                   const std::optional<QString>& erreur,
                   const std::optional<QString>& succes,
                   bool envoi)
{
    messageErreur->setText(erreur.value_or(QString()));
    // Visibility follows the presence of a value and not its text: an empty string would still
    // show its line.
    messageErreur->setVisible(erreur.has_value());
    messageSucces->setText(succes.value_or(QString()));
    messageSucces->setVisible(succes.has_value());
    indicateur->setVisible(envoi);
    bouton->setVisible(!envoi);
}
