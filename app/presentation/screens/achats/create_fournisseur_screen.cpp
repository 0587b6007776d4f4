/*
 * Builds the form that creates or edits a supplier, and carries out its save. The constructor
 * fills the widgets from the given supplier or from a default-constructed one, so both cases share
 * a single path. The main button starts valider(), which copies the inputs into a
 * SaisieFournisseur and gives enregistrerFiche a write closure, the busy callback and the error
 * line. Once that task yields true, the screen shows a message if the device is offline and pops
 * its route. Whether a supplier was given decides the title, the button text, the status chip and
 * the repository call.
 */
#include "app/presentation/screens/achats/create_fournisseur_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/etape_formulaire.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{
// Appends the new field to the given column, so the order of the calls is the order on screen. An
// absent text gives an empty field, and the parent widget owns the result.
AppTextField* champ(const QString& nom,
                    const QString& libelle,
                    const QString& indication,
                    const std::optional<QString>& texte,
                    QWidget* parent,
                    QVBoxLayout* colonne)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    c->definirIndication(indication);
    c->definirTexte(texte.value_or(QString()));
    colonne->addWidget(c);
    return c;
}

} // namespace

CreateFournisseurScreen::CreateFournisseurScreen(Conteneur& conteneur,
                                                 std::optional<AppFournisseur> fournisseur,
                                                 QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_fournisseur(std::move(fournisseur))
{
    setObjectName(QStringLiteral("createFournisseurScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, m_fournisseur ? QStringLiteral("Modifier le fournisseur")
                                                                  : QStringLiteral("Nouveau fournisseur"));
    QWidget* contenu = c.contenu;
    QVBoxLayout* colonne = c.colonne;
    // The empty supplier must outlive f, which refers either to it or to the member. It lets the
    // code below read every value without asking again whether this is an edit.
    const AppFournisseur vide;
    const AppFournisseur& f = m_fournisseur ? *m_fournisseur : vide;

    auto* section = new QLabel(QStringLiteral("Informations essentielles"), contenu);
    appliquerStyleTexte(section, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(section);
    m_raisonSociale =
        champ(QStringLiteral("champRaisonSociale"), QStringLiteral("Raison sociale"),
              QStringLiteral("Ex : Grossiste Alimentaire SARL"), f.raisonSociale, contenu, colonne);
    // valider() reads the phone from this copy and not from the widget. It starts with the stored
    // number, so a phone the user never touches is sent back as it was.
    m_texteTelephone = f.telephone.value_or(QString());
    m_telephone = new AppPhoneField(AppCountry::liste().front(), m_texteTelephone, contenu);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_texteTelephone = numero; });
    colonne->addWidget(m_telephone);

    // A new supplier has no chip. The exact status "actif" gives the green background and any
    // other value the grey one, while the label shows the raw status text.
    if (m_fournisseur) {
        const bool actif = f.statut == QLatin1String("actif");
        auto* puce = new QLabel(QStringLiteral("Statut : ") + f.statut +
                                    QStringLiteral(" (modifiable depuis la liste des fournisseurs)"),
                                contenu);
        puce->setObjectName(QStringLiteral("puceStatut"));
        puce->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 6px 10px;")
                                .arg(actif ? QStringLiteral("#DCFCE7") : QStringLiteral("#E5E7EB")));
        colonne->addWidget(puce, 0, Qt::AlignLeft);
    }

    // The advanced fields take the widget that holds the section's own column as parent, so they
    // belong to the section and not to the page.
    QVBoxLayout* colonneAvancee = sectionRepliable(QStringLiteral("sectionAvancee"),
                                                   QStringLiteral("Options avancées"), contenu, colonne);
    QWidget* avancees = colonneAvancee->parentWidget();
    colonneAvancee->setSpacing(12);
    m_contact = champ(QStringLiteral("champContact"), QStringLiteral("Contact principal"),
                      QStringLiteral("Nom du contact"), f.contact, avancees, colonneAvancee);
    m_email = champ(QStringLiteral("champEmail"), QStringLiteral("Email"),
                    QStringLiteral("contact@fournisseur.com"), f.email, avancees, colonneAvancee);
    m_pays = champ(QStringLiteral("champPays"), QStringLiteral("Pays"), QStringLiteral("Ex : Cameroun"),
                   f.pays, avancees, colonneAvancee);
    m_devise = champ(QStringLiteral("champDevise"), QStringLiteral("Devise"), QStringLiteral("Ex : XAF"),
                     f.devise, avancees, colonneAvancee);
    m_conditions =
        champ(QStringLiteral("champConditions"), QStringLiteral("Conditions de paiement"),
              QStringLiteral("Ex : comptant, 30j, 60j"), f.conditionsPaiement, avancees, colonneAvancee);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_action = new BoutonOuProgression(
        m_fournisseur ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le fournisseur"),
        [this] { lancerDetache(valider(), this); }, contenu);
    colonne->addWidget(m_action);
    colonne->addStretch(1);
}

CreateFournisseurScreen::~CreateFournisseurScreen() = default;

// Passed to enregistrerFiche as its busy callback. The flag, the fields and the button change
// together; the phone is handled apart because it is not an AppTextField and cannot join the list.
void CreateFournisseurScreen::definirEnregistrement(bool enCours)
{
    m_enregistrement = enCours;
    for (AppTextField* c : {m_raisonSociale, m_contact, m_email, m_pays, m_devise, m_conditions})
        c->setEnabled(!enCours);
    m_telephone->setEnabled(!enCours);
    m_action->definirOccupe(enCours);
}

QCoro::Task<> CreateFournisseurScreen::valider()
{
    Conteneur& c = conteneur();
    // The window can go away during the save, so it is held by a QPointer and tested before the
    // message is shown.
    QPointer<QWidget> fenetre(window());
    // Copied before the first wait, so the write uses the values as they were at the press. The
    // company name is left out here: enregistrerFiche receives it with its error text and hands it
    // to the closure.
    const SaisieFournisseur champs{.contact = saisieOptionnelle(m_contact->texte()),
                                   .telephone = saisieOptionnelle(m_texteTelephone),
                                   .email = saisieOptionnelle(m_email->texte()),
                                   .pays = saisieOptionnelle(m_pays->texte()),
                                   .devise = saisieOptionnelle(m_devise->texte()),
                                   .conditionsPaiement = saisieOptionnelle(m_conditions->texte())};
    const std::shared_ptr<FournisseurRepository> depot = c.lire(fournisseurRepositoryProvider);
    // Everything is captured by value and no widget is read. A coroutine lambda reaches its
    // captures through the closure object, so the closure must outlive the task; as a local of
    // valider(), it stays until the wait below ends.
    const auto ecrire = [=, fournisseur = m_fournisseur](QString raisonSociale,
                                                         AuteurFiche auteur) -> QCoro::Task<> {
        SaisieFournisseur saisie = champs;
        saisie.raisonSociale = raisonSociale;
        // An edit also sends the modifTimestamp the supplier had when the screen received it; a
        // creation has neither id nor timestamp to send.
        if (fournisseur)
            co_await depot->modifierFournisseur(auteur.uid, auteur.boutique, fournisseur->id,
                                                fournisseur->modifTimestamp, std::move(saisie));
        else
            co_await depot->creerFournisseur(auteur.uid, auteur.boutique, std::move(saisie));
    };
    QCoro::Task<bool> ecriture = enregistrerFiche(
        this, m_enregistrement, [this](bool enCours) { definirEnregistrement(enCours); }, m_erreur,
        m_raisonSociale->texte(), QStringLiteral("La raison sociale est obligatoire."), ecrire);
    // On false the form stays open with its contents and nothing below runs.
    if (!co_await std::move(ecriture))
        co_return;
    // Shown on the window and not on this screen, because the pop that follows closes the screen.
    if (!c.lire(estEnLigneProvider) && fenetre)
        afficherMessage(fenetre, QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."),
                        BarreMessage::Genre::Info, 3000);
    c.lire(appRouterProvider)->pop();
}
