#pragma once

class Valeur;

// Order of the document database: null < booleans < NaN < numbers < timestamps < strings (UTF-8 bytes)
// < bytes < references (segment by segment) < geo points < arrays < maps. 3 and 3.0 compare equal.
// Returns a negative number, 0 or a positive number.
int comparerValeurs(const Valeur& a, const Valeur& b);

// Equality of the database (3 == 3.0, deep for lists and maps), as used by "in" and array unions.
bool egalesEnBase(const Valeur& a, const Valeur& b);

// Rank of the value's type class in the order above (integers and doubles share one class).
int classeDeType(const Valeur& v);
