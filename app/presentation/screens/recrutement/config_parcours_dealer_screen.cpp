/*
 * Edits the welcome message of preselected candidates and hosts two video sections below it. The
 * message is loaded through a subscription that fills the editor once, and saved by
 * _enregistrer(), which reports the outcome with a label or a message bar. The video sections
 * receive the container and work apart from the message: its save button does not touch them.
 */
#include "app/presentation/screens/recrutement/config_parcours_dealer_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"
#include "app/presentation/screens/recrutement/section_video_parcours.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/libelle_champ.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"

namespace
{
QFrame* separateur(QWidget* parent)
{
    auto* ligne = new QFrame(parent);
    ligne->setFrameShape(QFrame::HLine);
    ligne->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
    return ligne;
}
} // namespace

ConfigParcoursDealerScreen::ConfigParcoursDealerScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("configParcoursDealerScreen"));
    AppTheme::fondEcran(*this);
    ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Parcours Dealer — Accueil"));
    QWidget* contenu = page.contenu;
    auto* champMessage = new QWidget(contenu);
    QLabel* titre = nullptr;
    QVBoxLayout* disposition =
        dispositionChamp(champMessage, QStringLiteral("Message d'accueil (candidat présélectionné)"), &titre);
    m_message = new QPlainTextEdit(champMessage);
    m_message->setObjectName(QStringLiteral("champMessage"));
    // Room for six lines of the current font plus 16 pixels: with a line spacing of 17, the height
    // is 17 * 6 + 16 = 118. Longer messages scroll inside the editor.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 6 + 16);
    disposition->addWidget(m_message);
    page.colonne->addWidget(champMessage);
    m_succes = new QLabel(QStringLiteral("Message enregistré."), contenu);
    m_succes->setObjectName(QStringLiteral("succesMessage"));
    m_succes->setStyleSheet(QStringLiteral("color: #16A34A;"));
    m_succes->hide();
    page.colonne->addWidget(m_succes);
    auto* enregistrer = new PrimaryButton(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(_enregistrer(this), this); }, contenu);
    enregistrer->setObjectName(QStringLiteral("enregistrerMessage"));
    page.colonne->addWidget(enregistrer);
    page.colonne->addWidget(separateur(contenu));
    // The two sections are the same class and differ only by their title and the key passed to
    // them, so each must keep its own key.
    page.colonne->addWidget(new SectionVideoParcours(conteneur, QStringLiteral("Vidéo des présélectionnés"),
                                                     QStringLiteral("video_preselectionne"), contenu));
    page.colonne->addWidget(separateur(contenu));
    page.colonne->addWidget(new SectionVideoParcours(conteneur, QStringLiteral("Vidéo des dealers validés"),
                                                     QStringLiteral("video_dealer"), contenu));
    page.colonne->addStretch(1);

    // Subscribed after the editor is created, because the callback writes into it; held in a
    // member because the callback captures this.
    m_abonnement = conteneur.lire(parcoursDealerRepositoryProvider)
                       ->ecouterMessageAccueilPreselectionne()
                       .ecouter([this](const std::optional<QString>& message) {
                           // Only the first message received fills the editor, so later ones
                           // cannot erase text being typed. An absent message does not count as
                           // the first: the flag stays false and the next one is still accepted.
                           if (!message || m_rempli)
                               return;
                           m_rempli = true;
                           m_message->setPlainText(*message);
                       });
}

// Static with a QPointer because the screen can be destroyed while the save is pending; the
// pointer is tested before the first use and again after the await.
QCoro::Task<> ConfigParcoursDealerScreen::_enregistrer(QPointer<ConfigParcoursDealerScreen> ecran)
{
    if (!ecran || !ecran->m_conteneur)
        co_return;
    // Surrounding white space is dropped. An editor left blank gives an empty string, which is
    // still sent to the repository. The text is read before the await, so edits made during the
    // save are not part of it.
    const QString message = ecran->m_message->toPlainText().trimmed();
    const std::shared_ptr<ParcoursDealerRepository> depot =
        ecran->m_conteneur->lire(parcoursDealerRepositoryProvider);
    // Stays empty when the save succeeds; the label and the message bar below both depend on that.
    QString echec;
    try {
        co_await depot->definirMessageAccueilPreselectionne(message);
    } catch (const Erreur& e) {
        echec = e.message();
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    if (!ecran)
        co_return;
    // A failure hides the confirmation of a previous save, so the label and the error are not left
    // side by side.
    ecran->m_succes->setVisible(echec.isEmpty());
    if (!echec.isEmpty())
        afficherMessage(ecran, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
}
