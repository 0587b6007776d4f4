#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/money/app_charge.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QFrame;
class QLabel;
class QVBoxLayout;

// The frame of the analysis of a document closed with its expenses (a service job, a production run),
// under its title bar: the loading page until the opening reads are done, "Erreur : " and the failure
// ("erreurLecture") when they fail, "introuvable" without the document, "nonCloturee" before it is
// finished, else the screen's analysis ("analyse"). The document and its linked expenses follow the
// backend once the opening reads are done. The screen calls demarrer() last in its constructor.
class EcranAnalyseDepenses : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranAnalyseDepenses)

public:
    struct Description {
        QString nomEcran;     // "prestationAnalyseScreen"
        QString titre;        // "Analyse de rentabilité"
        QString typeDocument; // "prestation", the document_lie_type of its expenses
        QString introuvable;  // "Prestation introuvable."
        QString nonCloturee;  // "Cette prestation n'est pas encore clôturée — ..."
    };

    ~EcranAnalyseDepenses() override;

protected:
    EcranAnalyseDepenses(Conteneur& conteneur, QString documentId, Description description, QWidget* parent);

    void demarrer();

    // The screen's rights.
    virtual void lireDroits(Lecteur& l);
    // The reads of the opening, once.
    virtual QCoro::Task<> lireOuverture(QString boutiqueId) = 0;
    // The document's stream in that shop; its listener calls afficher().
    virtual Abonnement suivreDocument(const QString& boutiqueId) = 0;
    // None without the document, else whether it is finished.
    virtual std::optional<bool> documentTermine() const = 0;
    // The analysis of the finished document, in colonne of corps.
    virtual void construireAnalyse(QWidget* corps, QVBoxLayout* colonne) = 0;

    void afficher();

    // A wrapped line of current text, in the colour when there is one.
    static QLabel*
    texte(const QString& contenu, const QString& nom, QWidget* parent, std::optional<QRgb> couleur = {});
    // A wrapped line in bold, in the colour.
    static QLabel* texteGras(const QString& contenu, const QString& nom, QWidget* parent, QRgb couleur);
    static QLabel* titre(const QString& contenu, QWidget* parent);
    static QString deuxDecimales(double x);
    // The heading over a box named nom in the colour, with its column.
    static QVBoxLayout*
    boite(QVBoxLayout* colonne, const QString& intitule, const QString& nom, QRgb couleur, QWidget* corps);
    // "Résumé" over the box "resume": the lines (text, name), then "Clôturée le " and the date
    // ("dateCloture") when the document has an end.
    static void ajouterResume(QVBoxLayout* colonne,
                              const QList<std::pair<QString, QString>>& lignes,
                              const std::optional<QDateTime>& fin,
                              QWidget* corps);
    // The heading, one "ligneDepense" per linked expense ("libelleDepense", the subtitle "modeDepense"
    // when there is sousTitre, "montantDepense" without decimals), then "Total dépenses : " and the
    // total without decimals ("totalDepenses"); aucune ("aucuneDepense") without one.
    void ajouterDepenses(QVBoxLayout* colonne,
                         const QString& intitule,
                         const QString& aucune,
                         double total,
                         const std::function<QString(const AppCharge&)>& sousTitre,
                         QWidget* corps) const;

    const QString& documentId() const { return m_documentId; }

private:
    QCoro::Task<> charger(QString boutiqueId);
    void suivre(const QString& boutiqueId);

    QString m_documentId;
    Description m_description;
    std::optional<QString> m_boutiqueSuivie;
    bool m_chargement = true;
    std::optional<QString> m_erreurLecture; // the opening reads failed
    Abonnement m_abonnementDocument;
    Abonnement m_abonnementCharges;
    QList<AppCharge> m_depenses;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zone = nullptr;
};
