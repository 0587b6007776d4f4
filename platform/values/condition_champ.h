#pragma once

class Valeur;

// The conditions of a query on one field.
enum class OperateurCondition {
    Egal,
    Different,
    Inferieur,
    InferieurOuEgal,
    Superieur,
    SuperieurOuEgal,
    TableauContient,
    Dans,
    TableauContientUnDe,
    PasDans,
    EstNul,
    EstNaN,
    NEstPasNul,
    NEstPasNaN,
};

// Whether a document's field (nullptr when the document lacks it) meets the condition, with the
// document database's semantics: every condition needs the field; ranges match the operand's type
// class only and never NaN; "!=" and "not-in" exclude null; "not-in" with null in its list matches
// nothing. Operands of Dans, TableauContientUnDe and PasDans are lists; unary ones ignore theirs.
bool satisfaitCondition(const Valeur* valeur, OperateurCondition operateur, const Valeur& operande);

// Ranges, "!=", "not-in" and the negated unary conditions: their field joins the implicit order.
bool estConditionInegalite(OperateurCondition operateur);
