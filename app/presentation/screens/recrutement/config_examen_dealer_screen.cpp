/*
 * Edits the dealer exam's settings in plain text fields and saves them as one merge. The
 * constructor puts default texts in the fields, then subscribes to the stored settings; the first
 * snapshot with data goes through _initialiserDepuis(), and later ones are ignored. Saving
 * converts every field back to a value and awaits the repository. Fields, form and stored
 * composition are tied together by the order of themesExamenDealer(): position i in that list is
 * m_themes[i].
 */
#include "app/presentation/screens/recrutement/config_examen_dealer_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/core/utils/recrutement/examen_formats.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/entities/themes_examen_dealer.h"
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"

namespace
{
// Shared by the loading and the saving code, so that a setting is read back under the key it was
// written with.
const QString champDuree = QStringLiteral("duree_minutes");
const QString champSeuil = QStringLiteral("seuil_reussite");
const QString champDelai = QStringLiteral("delai_nouvelle_tentative_jours");
const QString champComposition = QStringLiteral("composition_examen");

AppTextField* champ(const QString& libelle, const QString& nom, const QString& texte, QWidget* parent)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    c->definirTexte(texte);
    return c;
}

// A key that is absent and a key holding null both give the default; any other value goes through
// formeTexte(), which receives the same default.
QString texteChamp(const Carte& donnees, const QString& cle, const QString& defaut)
{
    const Valeur* v = donnees.trouver(cle);
    return v && !v->estNul() ? formeTexte(*v, defaut) : defaut;
}
} // namespace

ConfigExamenDealerScreen::ConfigExamenDealerScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("configExamenDealerScreen"));
    AppTheme::fondEcran(*this);
    ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Configuration de l'examen"));
    QWidget* contenu = page.contenu;
    auto* titre =
        new QLabel(QStringLiteral("Composition de l'examen (nombre de questions par thème)"), contenu);
    titre->setWordWrap(true);
    appliquerStyleTexte(titre, AppTextStyles::sousTitre());
    page.colonne->addWidget(titre);
    const QStringList& themes = themesExamenDealer();
    // One field per theme, in list order. The other two methods index m_themes by the same
    // positions, so no theme may be skipped here.
    for (qsizetype i = 0; i < themes.size(); ++i) {
        m_themes.append(champ(themes[i], QStringLiteral("theme_%1").arg(i), QStringLiteral("0"), contenu));
        page.colonne->addWidget(m_themes.back());
    }
    m_duree =
        champ(QStringLiteral("Durée (minutes)"), QStringLiteral("champDuree"), QStringLiteral("30"), contenu);
    m_seuil = champ(QStringLiteral("Seuil de réussite (%, informatif)"), QStringLiteral("champSeuil"),
                    QStringLiteral("70"), contenu);
    m_delai = champ(QStringLiteral("Délai avant nouvelle tentative (jours)"), QStringLiteral("champDelai"),
                    QStringLiteral("7"), contenu);
    page.colonne->addWidget(m_duree);
    page.colonne->addWidget(m_seuil);
    page.colonne->addWidget(m_delai);
    m_succes = new QLabel(QStringLiteral("Configuration enregistrée."), contenu);
    m_succes->setObjectName(QStringLiteral("succesConfiguration"));
    m_succes->setStyleSheet(QStringLiteral("color: #16A34A;"));
    m_succes->hide();
    page.colonne->addWidget(m_succes);
    auto* enregistrer = new PrimaryButton(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(_enregistrer(this), this); }, contenu);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    page.colonne->addWidget(enregistrer);
    page.colonne->addStretch(1);

    // Subscribed once all fields exist, since the callback writes into them. The subscription is
    // kept in a member because the callback captures this.
    m_abonnement = conteneur.lire(parcoursDealerRepositoryProvider)
                       ->ecouterParcours()
                       .ecouter([this](const std::optional<Carte>& donnees) { _initialiserDepuis(donnees); });
}

void ConfigExamenDealerScreen::_initialiserDepuis(const std::optional<Carte>& donnees)
{
    // Once filled, the form belongs to the user: a later snapshot, including the one a save may
    // cause, must not overwrite what is being typed. A snapshot without data leaves m_rempli
    // false, so the next one can still fill the form.
    if (!donnees || m_rempli)
        return;
    m_duree->definirTexte(texteChamp(*donnees, champDuree, QStringLiteral("30")));
    m_seuil->definirTexte(texteChamp(*donnees, champSeuil, QStringLiteral("70")));
    m_delai->definirTexte(texteChamp(*donnees, champDelai, QStringLiteral("7")));
    const QStringList& themes = themesExamenDealer();
    // Entries are matched by theme name, not by position. If the third theme is stored with 5
    // questions, indexOf() gives 2 and m_themes[2] shows 5, wherever the entry stands. A theme
    // with no entry keeps its "0", and if a theme appears twice the last entry wins.
    for (const Valeur& entree : donnees->valeur(champComposition).liste()) {
        const Valeur theme = entree[QStringLiteral("theme")];
        // A theme that is not text, or whose name is not in the list, ends up as -1 and is
        // skipped; without the test below it would index outside m_themes.
        const qsizetype index = theme.estTexte() ? themes.indexOf(theme.versTexte()) : -1;
        if (index < 0)
            continue;
        const Valeur nombre = entree[QStringLiteral("nombre_questions")];
        m_themes[index]->definirTexte(nombre.estNul() ? QStringLiteral("0")
                                                      : formeTexte(nombre, QStringLiteral("0")));
    }
    m_rempli = true;
}

QCoro::Task<> ConfigExamenDealerScreen::_enregistrer(QPointer<ConfigExamenDealerScreen> ecran)
{
    // The container is held by a QPointer as well, so both are checked before the first use.
    if (!ecran || !ecran->m_conteneur)
        co_return;
    // Every theme is written, even those at 0, so the saved composition covers the full list in
    // its order.
    Liste composition;
    const QStringList& themes = themesExamenDealer();
    for (qsizetype i = 0; i < themes.size(); ++i)
        composition.push_back(Carte{
            {QStringLiteral("theme"), themes[i]},
            {QStringLiteral("nombre_questions"), nombreSaisiExamen(ecran->m_themes[i]->texte(), Valeur(0))}});
    Carte champs;
    champs.inserer(champComposition, std::move(composition));
    // The fallbacks 30, 70 and 7 repeat the default texts set in the constructor and in
    // _initialiserDepuis(); change them together.
    champs.inserer(champDuree, nombreSaisiExamen(ecran->m_duree->texte(), Valeur(30)));
    champs.inserer(champSeuil, nombreSaisiExamen(ecran->m_seuil->texte(), Valeur(70)));
    champs.inserer(champDelai, nombreSaisiExamen(ecran->m_delai->texte(), Valeur(7)));
    // All the fields have been read by now, and the shared pointer keeps the repository alive
    // during the await even if the screen closes.
    const std::shared_ptr<ParcoursDealerRepository> depot =
        ecran->m_conteneur->lire(parcoursDealerRepositoryProvider);
    QString echec;
    // Erreur is caught first so that its own message() is shown rather than the text of what().
    try {
        co_await depot->fusionnerParcours(std::move(champs));
    } catch (const Erreur& e) {
        echec = e.message();
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // The screen may have been closed during the write; the outcome is then dropped.
    if (!ecran)
        co_return;
    // Set on both outcomes, so a failed save also hides the confirmation left by an earlier
    // successful one.
    ecran->m_succes->setVisible(echec.isEmpty());
    if (!echec.isEmpty())
        afficherMessage(ecran, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
}
