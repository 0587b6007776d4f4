#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/money/app_charge.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class BoutonApp;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The frame of the detail of a document that gathers expenses until it is closed (a service job, a
// production run), followed live: the loading page while no shop or nobody is signed in, the text
// "introuvable" without the document, else the document's own lines, then "Dépenses associées" with
// "totalDepenses", one "ligneDepense" per linked expense or "aucuneDepense", "associerDepense" (running
// document, with the right to manage), "voirAnalyse" (finished document), the error line "erreur" and the
// closing button or the busy indicator "occupe". The three actions share the busy flag; the error is set
// by a failed action and cleared when a closing starts. The screen builds its own lines into colonne(),
// then calls demarrer().
class EcranDetailDepenses : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranDetailDepenses)

public:
    struct Description {
        QString nomEcran;     // "prestationDetailScreen"
        QString titre;        // "Détail de la prestation"
        QString introuvable;  // "Prestation introuvable."
        QString typeDocument; // "prestation", the document_lie_type of its expenses
        DialogueNouvelleDepense::Pour pour;
        QString module;          // of the right to manage
        QString permissionGerer; // "gerer_prestations"
        QString routeAnalyse;    // "/prestations/%1/analyse"
        QString cloturer;        // "Clôturer la prestation"
        QString nomCloturer;     // "cloturerPrestation"
        QString clotureReussie;  // "Prestation clôturée avec succès."
    };

    ~EcranDetailDepenses() override;

protected:
    struct Etat {
        bool enCours = false;
        bool termine = false;
    };

    EcranDetailDepenses(Conteneur& conteneur, QString documentId, Description description, QWidget* parent);

    // Adds the expenses, the actions and the error under the screen's own lines, the closing button
    // running cloture, then follows the shop, the signed-in user and the rights.
    void demarrer(std::function<void()> cloture);

    // The screen's rights beyond the right to manage.
    virtual void lireDroits(Lecteur& l);
    // The document's stream in that shop; its listener calls afficher().
    virtual Abonnement suivreDocument(const QString& boutiqueId) = 0;
    // None without the document.
    virtual std::optional<Etat> etatDocument() const = 0;
    // Fills the screen's own lines with the document.
    virtual void afficherDocument() = 0;
    // The link of an existing expense to the document.
    virtual QCoro::Task<> lierDepense(QString uid, QString boutiqueId, AppCharge depense) = 0;

    void afficher();
    // Clears the error and runs the closing with the busy flag: the success message, or the server
    // function's message ("Erreur lors de la clôture." without one) or "Erreur : " and the failure's text.
    QCoro::Task<> executerCloture(std::function<QCoro::Task<>()> cloture);

    // A wrapped line of current text named nom.
    static QLabel* ligne(const QString& nom, QWidget* parent);
    // The status chip's text, in the colour on a light tint of it.
    static void colorerStatut(QLabel* pastille, const QString& statut, QRgb couleur);

    const QString& documentId() const { return m_documentId; }
    QWidget* corps() const { return m_corps; }
    QVBoxLayout* colonne() const { return m_colonne; }
    bool occupe() const { return m_occupe; }

private:
    void suivre(const QString& boutiqueId);
    void afficherDepenses();
    void definirOccupe(bool occupe);
    QCoro::Task<> _ouvrirDialogueAssocierDepense();
    QCoro::Task<> _ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid);
    QCoro::Task<> _ouvrirDialogueLierExistante(QString boutiqueId, QString uid);
    // Runs the expense write with the busy flag; shows the success message or the error.
    QCoro::Task<> ecrireDepense(QCoro::Task<> ecriture, QString succes);

    QString m_documentId;
    Description m_description;
    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnementDocument;
    Abonnement m_abonnementCharges;
    bool m_pret = false;
    bool m_permisGerer = false;
    QList<AppCharge> m_depenses;
    bool m_occupe = false;
    std::optional<QString> m_erreur;

    QWidget* m_chargement = nullptr;
    QLabel* m_introuvable = nullptr;
    QWidget* m_corps = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_listeDepenses = nullptr;
    BoutonApp* m_associer = nullptr;
    BoutonApp* m_analyse = nullptr;
    QLabel* m_ligneErreur = nullptr;
    BoutonApp* m_cloturer = nullptr;
    QProgressBar* m_clotureEnCours = nullptr;
};
