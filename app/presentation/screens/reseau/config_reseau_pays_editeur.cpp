/*
 * Edits one country's network settings, where each group of values either follows the global
 * settings or has its own. Two sets drive the cards: m_stockes holds the groups overridden in the
 * document last read, m_propres those the user currently wants to override, and the difference
 * between them is what saving will change. charger() fills both sets, the fields and the types;
 * choisir() and the type lists alter the choice; actualiser() redraws everything from that state.
 * enregistrer() gathers the texts, has the document built and checked, writes it, then calls
 * charger() again so that the cards reflect what is stored. The cards must all exist before any of
 * this runs, as they are looked up with at().
 */
#include "app/presentation/screens/reseau/config_reseau_pays_editeur.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/repositories/reseau/reseau_repository_rest.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/reseau/surcharge_pays_reseau.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/screens/reseau/operations_config_reseau.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

using namespace SurchargePaysReseau;

namespace
{

// These two strings are at once the data of the list entries, the values held in m_types and what
// typeGroupe() is compared with, so they have to stay identical in all three uses.
const QString pourcentage = QStringLiteral("pourcentage");
const QString montantFixe = QStringLiteral("montant_fixe");

QString texteDe(const std::optional<Valeur>& v)
{
    // An absent value is written as "0", both in the global reference and in a prefilled field.
    return v ? texteComplet(*v) : QStringLiteral("0");
}

QString styleCadre(const QString& nom, bool propre)
{
    // The selector names the frame because a bare QFrame rule would also put a border around the
    // labels inside, QLabel being a QFrame. An overridden group gets a 2px border in the primary
    // colour, the others 1px in the background colour.
    return QStringLiteral("QFrame#%1 { background: white; border: %2px solid %3; border-radius: 12px; }")
        .arg(nom)
        .arg(propre ? 2 : 1)
        .arg(QColor(propre ? CouleursApp::primaire : CouleursApp::fond).name());
}

} // namespace

ConfigReseauPaysEditeur::ConfigReseauPaysEditeur(Conteneur& conteneur,
                                                 QString code,
                                                 QString nom,
                                                 std::optional<Carte> globalPublic,
                                                 std::optional<Carte> globalPrive,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
    , m_code(std::move(code))
    , m_nom(std::move(nom))
    , m_globalPublic(std::move(globalPublic))
    , m_globalPrive(std::move(globalPrive))
{
    setObjectName(QStringLiteral("configReseauPaysEditeur"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_indicateurChargement = indicateurProgression(this, QStringLiteral("chargementPays"));
    disposition->addWidget(m_indicateurChargement, 0, Qt::AlignHCenter);
    m_contenu = new QWidget(this);
    disposition->addWidget(m_contenu);
    auto* colonne = new QVBoxLayout(m_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);

    QFrame* note = boiteTeintee(QStringLiteral("notePays"), CouleursApp::accent, 8, m_contenu);
    auto* noteColonne = new QVBoxLayout(note);
    noteColonne->addWidget(
        texteEcran(QStringLiteral("Ces valeurs seront utilisées plus tard (étape suivante) : "
                                  "elles n'ont pas encore d'effet sur les commissions."),
                   QStringLiteral("texteNotePays"), AppTextStyles::texteCourant(), note));
    colonne->addWidget(note);
    colonne->addWidget(
        texteEcran(QStringLiteral("Les paramètres antifraude (jours d'activation, jours d'activité "
                                  "minimum, fenêtre d'évaluation) restent globaux."),
                   QStringLiteral("noteAntifraude"), AppTextStyles::texteLeger(), m_contenu));
    // Cards are added to the layout of m_contenu, which therefore has to be set before this loop.
    for (const DefinitionGroupe& groupe : groupesReseau())
        construireCarte(groupe, m_contenu);
    m_messageErreur = texteEcran(
        QString(), QStringLiteral("erreurPays"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), m_contenu);
    m_messageSucces = texteEcran(
        QString(), QStringLiteral("succesPays"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), m_contenu);
    colonne->addWidget(m_messageErreur);
    colonne->addWidget(m_messageSucces);
    m_indicateurEnvoi = indicateurProgression(m_contenu, QStringLiteral("envoiPays"));
    colonne->addWidget(m_indicateurEnvoi, 0, Qt::AlignHCenter);
    m_bouton = new PrimaryButton(
        QStringLiteral("Enregistrer le barème de ") + m_nom, [this] { lancerDetache(enregistrer(), this); },
        m_contenu);
    m_bouton->setObjectName(QStringLiteral("enregistrerPays"));
    colonne->addWidget(m_bouton);
    // Last on purpose: a QCoro task starts running at once, up to its first suspension, and the
    // redraws it can trigger use the cards, the messages and the button created above.
    lancerDetache(charger(), this);
}

void ConfigReseauPaysEditeur::construireCarte(const DefinitionGroupe& groupe, QWidget* parent)
{
    CarteGroupe carte;
    carte.cadre = new QFrame(parent);
    carte.cadre->setObjectName(QStringLiteral("carte_") + groupe.cleRequete);
    auto* colonne = new QVBoxLayout(carte.cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->addWidget(texteEcran(groupe.libelle, QStringLiteral("libelle_") + groupe.cleRequete,
                                  AppTextStyles::sousTitre(), carte.cadre));
    colonne->addWidget(texteEcran(QStringLiteral("Valeur globale actuelle : ") + referenceGlobale(groupe),
                                  QStringLiteral("reference_") + groupe.cleRequete,
                                  AppTextStyles::texteCourant(), carte.cadre));
    auto* choix = new QHBoxLayout;
    carte.global = new PuceChoix(QStringLiteral("Comme le global"),
                                 QStringLiteral("global_") + groupe.cleRequete, carte.cadre);
    carte.propre = new PuceChoix(QStringLiteral("Propres à ce pays"),
                                 QStringLiteral("propre_") + groupe.cleRequete, carte.cadre);
    // The handlers outlive this call, so they capture the group's key by value and not the groupe
    // reference.
    const GroupeReseau g = groupe.groupe;
    connect(carte.global, &QPushButton::clicked, this, [this, g] { choisir(g, false); });
    connect(carte.propre, &QPushButton::clicked, this, [this, g] { choisir(g, true); });
    choix->addWidget(carte.global);
    choix->addWidget(carte.propre);
    choix->addStretch(1);
    colonne->addLayout(choix);
    carte.retrait = texteEcran(
        QStringLiteral("La surcharge enregistrée pour ce pays sera retirée à l'enregistrement."),
        QStringLiteral("retrait_") + groupe.cleRequete,
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), carte.cadre);
    colonne->addWidget(carte.retrait);
    if (groupe.type) {
        carte.type = new QComboBox(carte.cadre);
        carte.type->setObjectName(QStringLiteral("type_") + groupe.cleRequete);
        // The order matters: actualiser() selects by position, 0 for a percentage and 1 for a
        // fixed amount.
        carte.type->addItem(QStringLiteral("Pourcentage"), pourcentage);
        carte.type->addItem(QStringLiteral("Montant fixe"), montantFixe);
        // The activated signal comes only from a user's choice, so the setCurrentIndex() call in
        // actualiser() does not lead back into this handler. The card is looked up in m_cartes
        // because the local carte is gone by then.
        connect(carte.type, &QComboBox::activated, this, [this, g](int) {
            const QVariant choisi = m_cartes.at(g).type->currentData();
            m_types[g] = choisi.isValid() ? choisi.toString() : pourcentage;
            actualiser();
        });
        colonne->addWidget(carte.type);
    }
    for (const ChampGroupe& champ : groupe.champs) {
        auto* saisie = new AppTextField(champ.libelle, carte.cadre);
        saisie->setObjectName(cleTexte(groupe, champ));
        // Fields are appended in the order of groupe.champs; charger() and enregistrer() pair the
        // two lists by index.
        carte.champs.append(saisie);
        colonne->addWidget(saisie);
    }
    carte.retirer = new QPushButton(QStringLiteral("Retirer la surcharge de ce pays"), carte.cadre);
    carte.retirer->setObjectName(QStringLiteral("retirer_") + groupe.cleRequete);
    carte.retirer->setFlat(true);
    // Same effect as choosing "Comme le global": the group only leaves m_propres, and nothing is
    // written until the user saves.
    connect(carte.retirer, &QPushButton::clicked, this, [this, g] { choisir(g, false); });
    colonne->addWidget(carte.retirer, 0, Qt::AlignLeft);
    parent->layout()->addWidget(carte.cadre);
    // Stored last, once every pointer is set, because the map receives a copy. The widgets
    // themselves belong to their Qt parents. An emplace on a key already present would keep the
    // old card, so each group must be built once.
    m_cartes.emplace(g, carte);
}

std::optional<Valeur> ConfigReseauPaysEditeur::valeurGlobale(const DefinitionGroupe& groupe,
                                                             const ChampGroupe& champ) const
{
    // A private group falls back to the public settings field by field: with 5 in public and
    // nothing in private the result is 5, with 3 in private it is 3. When neither has the field
    // the result is empty.
    std::optional<Valeur> v =
        valeurChamp(groupe.prive ? m_globalPrive : m_globalPublic, groupe.groupe, champ);
    if (!v && groupe.prive)
        v = valeurChamp(m_globalPublic, groupe.groupe, champ);
    return v;
}

QString ConfigReseauPaysEditeur::referenceGlobale(const DefinitionGroupe& groupe) const
{
    QString reference;
    // A single field shows its bare value, several are labelled and joined: fields A and B worth 5
    // and 10 give "A : 5 • B : 10". A group with a type is prefixed with it, as in "montant fixe —
    // 500", and anything other than a fixed amount reads as a percentage.
    if (groupe.champs.size() == 1) {
        reference = texteDe(valeurGlobale(groupe, groupe.champs.front()));
    } else {
        QStringList parties;
        for (const ChampGroupe& champ : groupe.champs)
            parties.append(champ.libelle + QStringLiteral(" : ") + texteDe(valeurGlobale(groupe, champ)));
        reference = parties.join(QStringLiteral(" • "));
    }
    if (!groupe.type)
        return reference;
    const bool fixe = typeGroupe(groupe.prive ? m_globalPrive : m_globalPublic, groupe.groupe) == montantFixe;
    return (fixe ? QStringLiteral("montant fixe") : QStringLiteral("pourcentage")) + QStringLiteral(" — ") +
           reference;
}

void ConfigReseauPaysEditeur::choisir(GroupeReseau groupe, bool propre)
{
    // The sets are frozen while a save is running, since enregistrer() has already built its
    // document from them.
    if (m_envoi)
        return;
    if (propre)
        m_propres.insert(groupe);
    else
        m_propres.erase(groupe);
    // An earlier success message no longer describes the cards once a choice changes. The typed
    // texts are left alone, so going to the global values and back finds them again.
    m_succes.reset();
    actualiser();
}

void ConfigReseauPaysEditeur::actualiser()
{
    m_indicateurChargement->setVisible(m_chargement);
    m_contenu->setVisible(!m_chargement);
    for (const DefinitionGroupe& groupe : groupesReseau()) {
        const CarteGroupe& carte = m_cartes.at(groupe.groupe);
        // Whether a group is overridden now and whether it was stored are independent. Stored and
        // kept shows the removal button, stored but set back to global shows the removal warning,
        // and a group never stored shows neither.
        const bool propre = m_propres.count(groupe.groupe) > 0;
        const bool stocke = m_stockes.count(groupe.groupe) > 0;
        carte.cadre->setStyleSheet(styleCadre(carte.cadre->objectName(), propre));
        carte.global->setChecked(!propre);
        carte.propre->setChecked(propre);
        carte.retrait->setVisible(stocke && !propre);
        // Falls back to a percentage when m_types has no entry, as is the case before the first
        // read has finished.
        const QString type = m_types.count(groupe.groupe) ? m_types.at(groupe.groupe) : pourcentage;
        if (carte.type) {
            carte.type->setVisible(propre);
            carte.type->setCurrentIndex(type == montantFixe ? 1 : 0);
        }
        for (AppTextField* champ : carte.champs) {
            champ->setVisible(propre);
            // Only groups with a type have their field renamed, to match the unit chosen; the
            // others keep the label given at construction.
            if (groupe.type)
                champ->definirLibelle(type == montantFixe ? QStringLiteral("Valeur (montant)")
                                                          : QStringLiteral("Valeur (%)"));
        }
        carte.retirer->setVisible(propre && stocke);
        // The search is recursive, so every control in the card is disabled during a save and
        // enabled again by the redraw that follows it.
        for (QWidget* w : carte.cadre->findChildren<QWidget*>())
            w->setEnabled(!m_envoi);
    }
    afficherEnvoi(m_messageErreur, m_messageSucces, m_indicateurEnvoi, m_bouton, m_erreur, m_succes, m_envoi);
}

QCoro::Task<> ConfigReseauPaysEditeur::charger()
{
    const std::shared_ptr<ReseauRepository> depot = m_conteneur.lire(reseauRepositoryProvider);
    // Filled through a reference by the lambda below. It lives in this coroutine's frame, which
    // stays in place while the read is awaited.
    std::optional<DocumentsConfigReseau> pays;
    QCoro::Task<bool> lecture = lireConfigReseau(
        this, m_chargement, m_erreur, QStringLiteral("Impossible de lire le barème de ce pays : "),
        [this] { actualiser(); },
        [depot, code = m_code, &pays]() -> QCoro::Task<> {
            pays = co_await depot->lireConfigReseauPays(code);
        });
    // Everything below relies on true meaning that the widget is still there and that pays has
    // been filled; it is dereferenced without another test.
    if (!co_await std::move(lecture))
        co_return;
    // The stored state replaces the current choices entirely, including those not saved.
    m_stockes.clear();
    m_propres.clear();
    for (const DefinitionGroupe& groupe : groupesReseau()) {
        const std::optional<Carte>& document = groupe.prive ? pays->priveDonnees : pays->publicDonnees;
        // A group counts as overridden when the country's document exists and its field is not
        // null. Without a document, all groups of that kind follow the global settings.
        const bool surcharge = document && !document->valeur(groupe.champDocument).estNul();
        if (surcharge) {
            m_stockes.insert(groupe.groupe);
            m_propres.insert(groupe.groupe);
        }
        const CarteGroupe& carte = m_cartes.at(groupe.groupe);
        for (qsizetype i = 0; i < groupe.champs.size(); ++i) {
            const ChampGroupe& champ = groupe.champs.at(i);
            // Groups that are not overridden are filled too, with the global values, so a user who
            // switches to "Propres à ce pays" starts from the amounts in force and not from
            // blanks.
            carte.champs.at(i)->definirTexte(texteDe(surcharge ? valeurChamp(document, groupe.groupe, champ)
                                                               : valeurGlobale(groupe, champ)));
        }
        if (groupe.type) {
            const std::optional<QString> type = typeGroupe(
                surcharge ? document : (groupe.prive ? m_globalPrive : m_globalPublic), groupe.groupe);
            // A missing type is recorded as a percentage, the same default that actualiser() uses.
            m_types[groupe.groupe] = type.value_or(pourcentage);
        }
    }
    actualiser();
}

QCoro::Task<> ConfigReseauPaysEditeur::enregistrer()
{
    // Refused during a read as well, when the sets and fields may not yet hold the country's
    // values.
    if (m_envoi || m_chargement)
        co_return;
    std::map<QString, QString> textes;
    for (const DefinitionGroupe& groupe : groupesReseau())
        for (qsizetype i = 0; i < groupe.champs.size(); ++i)
            textes[cleTexte(groupe, groupe.champs.at(i))] = m_cartes.at(groupe.groupe).champs.at(i)->texte();
    // Both sets are passed: a group in m_stockes but no longer in m_propres is one whose card
    // announces a removal.
    const ResultatConstruction resultat =
        construireDonneesPays(m_stockes, m_propres, m_code, textes, m_types);
    // A rejected entry stops here, before anything is sent, and the old success message is cleared
    // so that it does not stand beside the error.
    if (resultat.erreur) {
        m_erreur = resultat.erreur;
        m_succes.reset();
        actualiser();
        co_return;
    }
    QCoro::Task<bool> ecriture = enregistrerConfigReseau(
        this, m_envoi, m_erreur, m_succes, [this] { actualiser(); },
        [document = *resultat.document]() -> QCoro::Task<> {
            co_await ReseauRepositoryRest::definirConfigReseauPays(document);
        });
    if (!co_await std::move(ecriture))
        co_return;
    // Set before the reload so that the redraw ending a successful charger() displays it. That
    // reload also rebuilds m_stockes, without which a group just saved would still be treated as
    // not stored.
    m_succes = QStringLiteral("Barème de ") + m_nom + QStringLiteral(" enregistré.");
    co_await charger();
}
