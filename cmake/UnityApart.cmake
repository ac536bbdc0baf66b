# Sources that a unity build compiles on their own, each under its reason. A test's file-local
# helpers carry names that say whose they are, so that they never meet a neighbour's.
set(KESTRIN_UNITY_APART
  # Builds a stand-in for each parameter type the interface only declares; a neighbour's includes
  # would complete some of those types (abstract listers among them).
  walletdb/tests/WalletDbNullTest.cpp
)
