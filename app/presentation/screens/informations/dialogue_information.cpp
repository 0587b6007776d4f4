/*
 * Builds the form that creates or edits a platform message and gives its fields back as one
 * record. Text, type and link stay in their widgets until saisie reads them, while audience,
 * sectors and modules live in three lists that the selector and the chips change at each tap. The
 * message is only read during construction, so a caller that edits one must remember which it was.
 * valider lets the dialog be accepted once title and content hold more than blanks.
 */
#include "app/presentation/screens/informations/dialogue_information.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/utils/forfaits/public_cible_utils.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"
#include "app/presentation/widgets/informations/selecteur_public_cible.h"

namespace
{

// Wrapping matters for the long hints: an unwrapped label would impose its full width on the
// scrolled column.
QLabel* etiquette(const QString& texte, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    appliquerStyleTexte(l, style);
    return l;
}

// A wrapping row of chips, one per (key, label), selected when the key is in the set; a tap adds or removes
// it.
QWidget* pucesEnsemble(const QString& prefixe,
                       const QList<std::pair<QString, QString>>& entrees,
                       QStringList* ensemble,
                       QWidget* parent)
{
    // The click handlers keep the pointer ensemble, so the list must outlive the row. The
    // constructor passes members of the dialog that holds the row.
    auto* rangee = new QWidget(parent);
    auto* flux = new DispositionFlux(rangee);
    for (const auto& [cle, libelle] : entrees) {
        auto* puce = new PuceChoix(libelle, prefixe + cle, rangee);
        puce->setChecked(ensemble->contains(cle));
        // cle refers into entrees, which may be gone by the time of a click; the handler needs its
        // own copy.
        const QString k = cle;
        QObject::connect(puce, &QPushButton::clicked, rangee, [puce, ensemble, k] {
            // removeAll also drops repeated keys: with "a", "a", "b" a tap on "a" leaves "b". A
            // key added goes to the end, so the list follows the order of the taps.
            if (ensemble->contains(k))
                ensemble->removeAll(k);
            else
                ensemble->append(k);
            // The state is taken from the list and not from the button's own toggling, so the
            // chips show what saisie will return.
            puce->setChecked(ensemble->contains(k));
        });
        flux->addWidget(puce);
    }
    return rangee;
}

} // namespace

DialogueInformation::DialogueInformation(const std::optional<AppInformationPlateforme>& information,
                                         const QList<AppSecteurActivite>& secteurs,
                                         QWidget* parent)
    : QDialog(parent)
    , m_public(normaliserPublicCible(information ? information->publicCible : QStringList()))
    , m_secteurs(information ? information->secteursActiviteIds : QStringList())
    , m_modules(information ? information->modulesConcernes : QStringList())
{
    setObjectName(QStringLiteral("dialogueInformation"));
    setWindowTitle(information ? QStringLiteral("Modifier l'information")
                               : QStringLiteral("Nouvelle information"));
    resize(560, 640);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(8);

    QList<std::pair<QString, QString>> types;
    // types() gives (key, label) while champChoix takes (label, data), hence the swap. The chips
    // take (key, label), so modules() is passed to them as it is.
    for (const auto& [cle, libelle] : informationsPlateforme::types())
        types.append({libelle, cle});
    colonne->addWidget(
        champChoix(QStringLiteral("Type"), QStringLiteral("choixType"), types, &m_type, contenu));
    const QString type = information ? information->type : QStringLiteral("annonce");
    // A new message starts as "annonce". A type without an entry gives -1, which becomes the first
    // entry.
    m_type->setCurrentIndex(qMax(0, m_type->findData(type)));
    m_titre = champTexte(QStringLiteral("titre"), QStringLiteral("Titre"), QString(),
                         information ? information->titre : QString(), contenu);
    colonne->addWidget(m_titre);
    colonne->addWidget(etiquette(QStringLiteral("Contenu"), AppTextStyles::texteCourant(), contenu));
    m_contenu = new QPlainTextEdit(information ? information->contenu : QString(), contenu);
    m_contenu->setObjectName(QStringLiteral("contenu"));
    // Five text lines plus 16 pixels: 106 for a line spacing of 18.
    m_contenu->setFixedHeight(m_contenu->fontMetrics().lineSpacing() * 5 + 16);
    m_contenu->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 8px; }")
            .arg(CouleursApp::nomCss(CouleursApp::fond)));
    colonne->addWidget(m_contenu);
    m_lien = champTexte(QStringLiteral("lienExterne"), QStringLiteral("Lien externe"),
                        QStringLiteral("Optionnel — téléchargement, vidéo..."),
                        information ? information->lienExterne.value_or(QString()) : QString(), contenu);
    colonne->addWidget(m_lien);
    m_selecteur = new SelecteurPublicCible(
        m_public,
        [this](QStringList selection) {
            // saisie returns this list, so it has to follow each change made in the selector.
            m_public = selection;
            m_selecteur->afficher(selection);
        },
        contenu);
    colonne->addWidget(m_selecteur);

    QList<std::pair<QString, QString>> entreesSecteurs;
    for (const AppSecteurActivite& s : secteurs)
        entreesSecteurs.append({s.id, s.nom});
    colonne->addWidget(etiquette(QStringLiteral("Secteurs d'activité (formations)"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), contenu));
    colonne->addWidget(
        etiquette(QStringLiteral("Optionnel — aucune sélection = visible par tous les secteurs"),
                  AppTextStyles::texteLeger(), contenu));
    // A sector id of the message that is missing from secteurs gets no chip, yet it stays in
    // m_secteurs and comes back from saisie. With "s1" and "s9" stored and only "s1" known,
    // removing "s1" leaves "s9".
    colonne->addWidget(pucesEnsemble(QStringLiteral("puce_secteur_"), entreesSecteurs, &m_secteurs, contenu));
    colonne->addWidget(etiquette(QStringLiteral("Modules concernés (formations)"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), contenu));
    colonne->addWidget(
        etiquette(QStringLiteral("Optionnel — aucune sélection = visible par tous les modules"),
                  AppTextStyles::texteLeger(), contenu));
    colonne->addWidget(pucesEnsemble(QStringLiteral("puce_module_"), informationsPlateforme::modules(),
                                     &m_modules, contenu));
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), contenu);
    colonne->addWidget(m_erreur);
    colonne->addStretch(1);
    // Called last because the scroll area needs the content's layout to be set beforehand. The
    // title and the buttons sit outside it and do not scroll.
    defilement->setWidget(contenu);
    disposition->addWidget(defilement, 1);
    ajouterBoutonsDialogue(this, disposition,
                           information ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
                           [this] { valider(); });
}

SaisieInformation DialogueInformation::saisie() const
{
    // Trimmed first, so that a link of blanks also counts as no link; clearing the field thus
    // removes a stored one.
    const QString lien = m_lien->texte().trimmed();
    // The order is that of the fields of SaisieInformation; the three lists at the end share one
    // type and could be swapped unnoticed.
    return {m_titre->texte().trimmed(),
            m_contenu->toPlainText().trimmed(),
            m_type->currentData().toString(),
            lien.isEmpty() ? std::nullopt : std::optional(lien),
            m_public,
            m_secteurs,
            m_modules};
}

void DialogueInformation::valider()
{
    // The same trimming as in saisie, so the test bears on the texts that will be returned.
    if (m_titre->texte().trimmed().isEmpty() || m_contenu->toPlainText().trimmed().isEmpty()) {
        m_erreur->setText(QStringLiteral("Titre et contenu sont obligatoires."));
        m_erreur->show();
        return;
    }
    accept();
}
