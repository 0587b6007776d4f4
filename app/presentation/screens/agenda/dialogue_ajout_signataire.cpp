/*
 * Lets the user pick one person, client or collaborator, and a signature level, then hands the
 * choice back as a single entry. Clicks only change the type, person and level members; one
 * refresh method then redraws every control from them, so the chips, picker and add button cannot
 * disagree. The caller reads the entry after acceptance; cancelling leaves it empty.
 */
#include "app/presentation/screens/agenda/dialogue_ajout_signataire.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

DialogueAjoutSignataire::DialogueAjoutSignataire(QList<SearchSelectItem> clients,
                                                 QList<SearchSelectItem> collaborateurs,
                                                 QWidget* parent)
    : QDialog(parent)
    , m_clients(std::move(clients))
    , m_collaborateurs(std::move(collaborateurs))
{
    setObjectName(QStringLiteral("dialogueAjoutSignataire"));
    setWindowTitle(QStringLiteral("Ajouter un signataire"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(12);
    ajouterTitreDialogue(this, colonne);

    auto* types = new QHBoxLayout;
    m_client = new PuceChoix(QStringLiteral("Client"), QStringLiteral("typeClient"), this);
    m_collaborateur =
        new PuceChoix(QStringLiteral("Collaborateur"), QStringLiteral("typeCollaborateur"), this);
    // The type is kept as the strings "client" and "employe", which also go unchanged into the
    // resulting entry.
    connect(m_client, &PuceChoix::clicked, this, [this] { choisirType(QStringLiteral("client")); });
    connect(m_collaborateur, &PuceChoix::clicked, this, [this] { choisirType(QStringLiteral("employe")); });
    types->addWidget(m_client);
    types->addWidget(m_collaborateur);
    types->addStretch(1);
    colonne->addLayout(types);

    m_choix = new SearchSelectField(QStringLiteral("Client"), this);
    m_choix->setObjectName(QStringLiteral("choixPersonne"));
    m_choix->definirPlaceholder(QStringLiteral("Rechercher..."));
    connect(m_choix, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_personne = id;
        rafraichir();
    });
    colonne->addWidget(m_choix);

    colonne->addWidget(texteEcran(QStringLiteral("Niveau de signature"), QStringLiteral("titreNiveau"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), this));
    auto* niveaux = new QHBoxLayout;
    m_niveau1 = new PuceChoix(QStringLiteral("Niveau 1"), QStringLiteral("niveau1"), this);
    m_niveau2 = new PuceChoix(QStringLiteral("Niveau 2"), QStringLiteral("niveau2"), this);
    connect(m_niveau1, &PuceChoix::clicked, this, [this] {
        m_niveau = 1;
        rafraichir();
    });
    connect(m_niveau2, &PuceChoix::clicked, this, [this] {
        // Repeats in the handler the rule that rafraichir shows by disabling the chip: level 2
        // belongs to clients only.
        if (m_type != QLatin1String("client"))
            return;
        m_niveau = 2;
        rafraichir();
    });
    niveaux->addWidget(m_niveau1);
    niveaux->addWidget(m_niveau2);
    niveaux->addStretch(1);
    colonne->addLayout(niveaux);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new SecondaryButton(
        QStringLiteral("Annuler"), [this] { reject(); }, this);
    annuler->setObjectName(QStringLiteral("annuler"));
    boutons->addWidget(annuler);
    // Created without an action; rafraichir supplies one once a person is chosen.
    m_ajouter = new PrimaryButton(QStringLiteral("Ajouter"), {}, this);
    m_ajouter->setObjectName(QStringLiteral("ajouter"));
    boutons->addWidget(m_ajouter);
    colonne->addLayout(boutons);
    // Must come last, since it touches every control built above.
    rafraichir();
}

// The chosen id belongs to the list being left, so it is dropped. For example, a client at level 2
// switched to "employe" falls back to level 1, and returning to "client" keeps level 1.
void DialogueAjoutSignataire::choisirType(const QString& type)
{
    m_type = type;
    m_personne.reset();
    if (type != QLatin1String("client"))
        m_niveau = 1;
    rafraichir();
}

void DialogueAjoutSignataire::rafraichir()
{
    const bool client = m_type == QLatin1String("client");
    // Checked states are set again from the members on each pass, so clicking a chip that is
    // already selected cannot leave its pair with none checked.
    m_client->setChecked(client);
    m_collaborateur->setChecked(!client);
    m_choix->definirLibelle(client ? QStringLiteral("Client") : QStringLiteral("Collaborateur"));
    m_choix->definirItems(client ? m_clients : m_collaborateurs);
    m_choix->definirIdSelectionne(m_personne);
    m_niveau1->setChecked(m_niveau == 1);
    m_niveau2->setChecked(m_niveau == 2);
    m_niveau2->setEnabled(client);
    if (!m_personne) {
        m_ajouter->definirAction({});
        return;
    }
    // The action reads the members when clicked rather than capturing them now. Dereferencing
    // m_personne holds because each change to it is followed by a refresh, which removes the
    // action when no one is chosen.
    m_ajouter->definirAction([this] {
        const QList<SearchSelectItem>& offerts =
            m_type == QLatin1String("client") ? m_clients : m_collaborateurs;
        QString nom;
        for (const SearchSelectItem& item : offerts)
            if (item.id == *m_personne)
                nom = item.nom;
        // Stored before accept(), so a handler of the accepted signal already finds the entry
        // filled.
        m_entree = SignataireEnCours{m_type, *m_personne, nom, m_niveau};
        accept();
    });
}
