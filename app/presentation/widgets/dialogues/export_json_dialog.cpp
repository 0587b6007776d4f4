/*
 * Lets the user filter records on their actif value, preview them as JSON and copy that JSON to
 * the clipboard. The state lives in m_filtre, m_message and m_messageErreur; choisir and copier
 * change it, then call afficher, which brings the chips, preview, copy button and message back in
 * line. Preview and copy both go through selection and jsonExport, so they agree on content even
 * when the preview is cut short. ouvrirDialogueExportJson covers the dialog's whole life in a
 * coroutine, from creation to deferred deletion.
 */
#include "app/presentation/widgets/dialogues/export_json_dialog.h"

#include <exception>
#include <utility>

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{

constexpr qsizetype longueurApercu = 1500;

// The type is tested before the value, so a text such as "true" does not make a record active.
bool estActif(const Carte& element)
{
    const Valeur actif = element.valeur(QStringLiteral("actif"));
    return actif.estBooleen() && actif.versBooleen();
}

// Actifs and inactifs are exact complements through estActif, so a record falls in one or the
// other. The return after the switch keeps the record for a value outside the enumerators.
bool retenu(const Carte& element, FiltreExport filtre)
{
    switch (filtre) {
    case FiltreExport::actifs:
        return estActif(element);
    case FiltreExport::inactifs:
        return !estActif(element);
    case FiltreExport::tous:
        return true;
    }
    return true;
}

QLabel* texteLeger(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    appliquerStyleTexte(l, AppTextStyles::texteLeger());
    return l;
}

} // namespace

QString jsonExport(const QList<Carte>& elements)
{
    Liste liste;
    for (const Carte& element : elements)
        liste.emplace_back(element);
    return QString::fromUtf8(versJsonTexte(Valeur(std::move(liste)), 2));
}

DialogueExportJson::DialogueExportJson(QString titre,
                                       QString nomFichier,
                                       QList<Carte> elements,
                                       std::optional<QString> avertissement,
                                       QWidget* parent)
    : QDialog(parent)
    , m_nomFichier(std::move(nomFichier))
    , m_elements(std::move(elements))
{
    setObjectName(QStringLiteral("dialogueExportJson"));
    setWindowTitle(titre);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);

    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenu = new QWidget(defilement);
    contenu->setFixedWidth(560);
    auto* colonne = new QVBoxLayout(contenu);
    auto* entete = new QLabel(QStringLiteral("Éléments à exporter"), contenu);
    appliquerStyleTexte(entete, AppTextStyles::sousTitre());
    colonne->addWidget(entete);
    colonne->addSpacing(8);

    qsizetype actifs = 0;
    // Reads m_elements because the elements parameter has already been moved from. Inactive is the
    // remainder: with 5 records of which 2 have actif exactly true, the chips read Actifs (2),
    // Inactifs (3) and Tous (5).
    for (const Carte& element : std::as_const(m_elements))
        actifs += estActif(element) ? 1 : 0;
    // The order must match FiltreExport: the index becomes the button id, which the click handler
    // casts back to the enum, and afficher uses the enum value as an index into m_puces.
    // Reordering one side alone would pair labels with the wrong filter.
    const std::pair<const char*, QString> puces[] = {
        {"filtreActifs", QStringLiteral("Actifs (%1)").arg(actifs)},
        {"filtreInactifs", QStringLiteral("Inactifs (%1)").arg(m_elements.size() - actifs)},
        {"filtreTous", QStringLiteral("Tous (%1)").arg(m_elements.size())},
    };
    auto* groupe = new QButtonGroup(this);
    auto* lignePuces = new QHBoxLayout;
    lignePuces->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* puce = new QPushButton(puces[i].second, contenu);
        puce->setObjectName(QString::fromLatin1(puces[i].first));
        puce->setCheckable(true);
        groupe->addButton(puce, i);
        lignePuces->addWidget(puce);
        m_puces[i] = puce;
    }
    lignePuces->addStretch(1);
    connect(groupe, &QButtonGroup::idClicked, this,
            [this](int id) { choisir(static_cast<FiltreExport>(id)); });
    colonne->addLayout(lignePuces);
    colonne->addSpacing(8);
    colonne->addWidget(
        texteLeger(QStringLiteral("Même format que l'import. Attention : réimporter ce fichier crée "
                                  "de NOUVEAUX éléments (doublons), il ne met rien à jour."),
                   contenu));
    if (avertissement) {
        colonne->addSpacing(8);
        QLabel* rouge = texteLeger(*avertissement, contenu);
        rouge->setObjectName(QStringLiteral("avertissementExport"));
        appliquerStyleTexte(rouge, AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
        colonne->addWidget(rouge);
    }
    colonne->addSpacing(12);
    m_apercu = new QLabel(contenu);
    m_apercu->setObjectName(QStringLiteral("apercuJson"));
    // Plain text keeps the label from rendering markup found inside a record's values, which
    // automatic format detection could otherwise do.
    m_apercu->setTextFormat(Qt::PlainText);
    m_apercu->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_apercu->setWordWrap(true);
    QFont police = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    police.setPointSize(11);
    m_apercu->setFont(police);
    m_apercu->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 10px; }")
                                .arg(CouleursApp::nomCss(CouleursApp::fond)));
    colonne->addWidget(m_apercu);
    colonne->addSpacing(12);
    m_texteMessage = texteLeger(QString(), contenu);
    m_texteMessage->setObjectName(QStringLiteral("messageExport"));
    colonne->addWidget(m_texteMessage);
    colonne->addStretch(1);
    defilement->setWidget(contenu);
    disposition->addWidget(defilement, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* fermer = new SecondaryButton(
        QStringLiteral("Fermer"), [this] { accept(); }, this);
    fermer->setObjectName(QStringLiteral("fermer"));
    boutons->addWidget(fermer);
    auto* copier = new QPushButton(iconeApp(QStringLiteral("copier"), QColor(CouleursApp::primaire)),
                                   QStringLiteral("Copier le JSON"), this);
    copier->setObjectName(QStringLiteral("copier"));
    // The local button is also called copier, so this-> is needed to reach the method.
    connect(copier, &QPushButton::clicked, this, [this] { this->copier(); });
    m_copier = copier;
    boutons->addWidget(copier);
    disposition->addLayout(boutons);
    resize(620, 640);
    // Comes last because afficher dereferences the chips, the preview, the message label and the
    // copy button.
    afficher();
}

// Defaulted here rather than in the header, where Carte is only forward-declared: destroying
// m_elements needs the complete type.
DialogueExportJson::~DialogueExportJson() = default;

QList<Carte> DialogueExportJson::selection() const
{
    QList<Carte> retenus;
    for (const Carte& element : m_elements)
        if (retenu(element, m_filtre))
            retenus.append(element);
    return retenus;
}

void DialogueExportJson::choisir(FiltreExport filtre)
{
    m_filtre = filtre;
    // A copied count or an error refers to the previous filter, so it goes away with it.
    m_message.reset();
    afficher();
}

void DialogueExportJson::copier()
{
    const QList<Carte> choisis = selection();
    // afficher disables the button for an empty selection, but this public method can also be
    // called directly.
    if (choisis.isEmpty()) {
        m_message = QStringLiteral("Rien à exporter avec ce filtre.");
        m_messageErreur = true;
        afficher();
        return;
    }
    // Serialising and copying share one try, so a failure in either becomes a red message instead
    // of escaping from the click handler.
    try {
        copierTexte(jsonExport(choisis));
        m_message = QString::number(choisis.size()) +
                    QStringLiteral(" élément(s) copié(s). Collez-les dans un fichier « ") + m_nomFichier +
                    QStringLiteral(" ».");
        m_messageErreur = false;
    } catch (...) {
        m_message = QStringLiteral("Copie impossible : ") + texteErreur(std::current_exception());
        m_messageErreur = true;
    }
    afficher();
}

void DialogueExportJson::afficher()
{
    // The button group is exclusive, so checking one chip unchecks the others. setChecked does not
    // emit idClicked, so this does not lead back into choisir.
    m_puces[static_cast<int>(m_filtre)]->setChecked(true);
    const QList<Carte> choisis = selection();
    QString apercu = QStringLiteral("(aucun élément pour ce filtre)");
    if (!choisis.isEmpty()) {
        apercu = jsonExport(choisis);
        // Counted in UTF-16 units: a JSON of 1500 is shown whole, while one of 1501 keeps its
        // first 1500 and gains the note. Only this local string is cut; copier serialises the
        // selection again.
        if (apercu.size() > longueurApercu)
            apercu = apercu.left(longueurApercu) + QStringLiteral("\n… (aperçu : le JSON complet est copié)");
    }
    m_apercu->setText(apercu);
    m_copier->setEnabled(!choisis.isEmpty());
    m_texteMessage->setVisible(m_message.has_value());
    m_texteMessage->setText(m_message.value_or(QString()));
    appliquerStyleTexte(m_texteMessage, AppTextStyles::texteLeger().avecCouleur(QColor(
                                            m_messageErreur ? CouleursApp::erreur : CouleursApp::succes)));
}

QCoro::Task<> ouvrirDialogueExportJson(QWidget* contexte,
                                       QList<Carte> elements,
                                       QString nomFichier,
                                       QString titre,
                                       std::optional<QString> avertissement)
{
    // The dialog is a child of contexte and may be destroyed with it during the wait. QPointer
    // then turns null, which the test after the await relies on before scheduling deletion.
    QPointer<DialogueExportJson> dialogue = new DialogueExportJson(
        std::move(titre), std::move(nomFichier), std::move(elements), std::move(avertissement), contexte);
    co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
}
