-- Check of the stored balances (CONTA_SALDO) against the postings (CONTA).
--
-- Run on a fresh database made from src/core/schema/baseline.sql, e.g.
--   isql-fb -ch UTF8 -q /tmp/sch_test.fdb -user SYSDBA -i tests/core/data/conta_saldo_check.sql
-- Dates are relative to the server's CURRENT_DATE, so the script runs on any day.
--
-- Two queries are repeated after each change:
--   [MISMATCH]  CONTA_SALDO compared with the recalculation rule (sums of the credit and
--               debit postings dated up to today, per company and account; TEM_CONSOLIDACAO
--               'S' when the account has a later-dated posting). It must return NO ROWS.
--               A stored row of zeros with flag 'N' and no postings behind it (left by
--               deletions) counts as equal to "no row".
--   [BADFLAG]   postings whose CONSOLIDADO disagrees with their date. Must return NO ROWS.
-- Then the rows of CONTA_SALDO are listed; the comments say what they must hold.
-- (isql prints nothing at all for a query without rows.)
-- Section 6 commits (it switches a trigger off and on); the final ROLLBACK undoes only
-- what follows it, so rerun on a fresh database.
--
-- Accounts used (company '1'): '100' money, '200' gold, '300' receives a moved posting,
-- '400' and '500' the two legs of a transfer. Company '2' account '100' checks that the
-- company is part of the key.

SET HEADING ON;

-- ---------------------------------------------------------------------------
-- 1. Money and gold postings dated today
-- ---------------------------------------------------------------------------
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '1', CURRENT_DATE, '100', 'C', 'R', 'C', 'C', 1000.00, NULL, 'credit money today');
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '2', CURRENT_DATE, '100', 'D', 'R', 'C', 'C', 250.50, NULL, 'debit money today');
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '3', CURRENT_DATE, '200', 'C', 'O', 'C', 'C', NULL, 12.34, 'credit gold today');
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '4', CURRENT_DATE, '200', 'D', 'O', 'C', 'C', 0, 2.00, 'debit gold today');
-- same account code in another company
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('2', '1', CURRENT_DATE, '100', 'C', 'R', 'C', 'C', 7.00, 0, 'other company');

-- Expected: every posting above has CONSOLIDADO 'S'.
SELECT CODEMPRESA, IDCONTA, CONSOLIDADO FROM CONTA ORDER BY CODEMPRESA, IDCONTA;

-- ---------------------------------------------------------------------------
-- 2. A posting dated tomorrow stays out of the balance and flags its account
-- ---------------------------------------------------------------------------
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '5', CURRENT_DATE + 1, '100', 'C', 'R', 'C', 'C', 500.00, NULL, 'credit money tomorrow');

-- Expected: IDCONTA 5 has CONSOLIDADO 'N'.
SELECT IDCONTA, CONSOLIDADO FROM CONTA WHERE CODEMPRESA = '1' AND IDCONTA = '5';

-- Expected CONTA_SALDO now:
--   1/100: DEBITOREAL 250.50 CREDITOREAL 1000.00 SALDOREAL 749.50, fine 0, TEM_CONSOLIDACAO 'S'
--   1/200: DEBITOFINO 2.00 CREDITOFINO 12.34 SALDOFINO 10.34, money 0, 'N'
--   2/100: CREDITOREAL 7.00 SALDOREAL 7.00, 'N'
SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA;

-- ---------------------------------------------------------------------------
-- 3. Updated value, changed account, moved dates
-- ---------------------------------------------------------------------------
-- value of the debit 2 from 250.50 to 300.00
UPDATE CONTA SET VALOR = 300.00 WHERE CODEMPRESA = '1' AND IDCONTA = '2';
-- gold debit 4 moves from account 200 to account 300
UPDATE CONTA SET CODIGO = '300' WHERE CODEMPRESA = '1' AND IDCONTA = '4';
-- credit 1 moves to tomorrow: leaves the balance
UPDATE CONTA SET DATA = CURRENT_DATE + 1 WHERE CODEMPRESA = '1' AND IDCONTA = '1';
-- credit 5 (tomorrow) moves to yesterday: enters the balance
UPDATE CONTA SET DATA = CURRENT_DATE - 1 WHERE CODEMPRESA = '1' AND IDCONTA = '5';
-- an update that changes nothing of the balance (text only) must leave it alone
UPDATE CONTA SET HISTORICO = HISTORICO WHERE CODEMPRESA = '1';

-- Expected CONTA_SALDO now:
--   1/100: DEBITOREAL 300.00 CREDITOREAL 500.00 SALDOREAL 200.00, 'S' (posting 1 is tomorrow)
--   1/200: CREDITOFINO 12.34 DEBITOFINO 0.00 SALDOFINO 12.34, 'N'
--   1/300: DEBITOFINO 2.00 SALDOFINO -2.00, 'N'
--   2/100: unchanged (7.00)
SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA;

-- ---------------------------------------------------------------------------
-- 4. Deletion of a consolidated posting, and of the only future one
-- ---------------------------------------------------------------------------
DELETE FROM CONTA WHERE CODEMPRESA = '1' AND IDCONTA = '3';
DELETE FROM CONTA WHERE CODEMPRESA = '1' AND IDCONTA = '1';

-- Expected CONTA_SALDO now:
--   1/100: DEBITOREAL 300.00 CREDITOREAL 500.00 SALDOREAL 200.00, flag back to 'N'
--   1/200: all sums 0.00, 'N' (row stays, recalculation would not create it)
--   1/300: SALDOFINO -2.00
SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA;

-- ---------------------------------------------------------------------------
-- 5. Defaults of the insert trigger and the two legs of a transfer
-- ---------------------------------------------------------------------------
-- No IDCONTA, no DATA: the next value of GEN_CONTA_ID and today's date, consolidated.
-- The generator is independent of the key counter of SEQUENCIAS, so it is moved past the
-- ids used above first (Firebird 3: the next value after RESTART WITH 1000 is 1001).
ALTER SEQUENCE GEN_CONTA_ID RESTART WITH 1000;
INSERT INTO CONTA (CODEMPRESA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, HISTORICO)
VALUES ('1', '400', 'D', 'R', 'C', 'C', 40.00, 'transfer, debit leg');
INSERT INTO CONTA (CODEMPRESA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, HISTORICO, DEBITO_IDCONTA)
VALUES ('1', '500', 'C', 'R', 'C', 'C', 40.00, 'transfer, credit leg',
        (SELECT IDCONTA FROM CONTA WHERE CODEMPRESA = '1' AND HISTORICO = 'transfer, debit leg'));
UPDATE CONTA SET CREDITO_IDCONTA = (SELECT IDCONTA FROM CONTA WHERE CODEMPRESA = '1' AND HISTORICO = 'transfer, credit leg')
 WHERE CODEMPRESA = '1' AND HISTORICO = 'transfer, debit leg';

-- Expected: debit leg IDCONTA '1001', credit leg '1002'; both DATA = CURRENT_DATE (HOJE true),
-- CONSOLIDADO 'S'; debit leg CREDITO_IDCONTA '1002' and TRANSFERENCIA_IDCONTA '1002';
-- credit leg DEBITO_IDCONTA '1001' and TRANSFERENCIA_IDCONTA '1001'.
SELECT IDCONTA, DATA, DATA = CURRENT_DATE AS HOJE, CONSOLIDADO, DEBITO_IDCONTA, CREDITO_IDCONTA, TRANSFERENCIA_IDCONTA
  FROM CONTA WHERE CODEMPRESA = '1' AND HISTORICO STARTING WITH 'transfer';

-- Expected: 1/400 DEBITOREAL 40.00 SALDOREAL -40.00; 1/500 CREDITOREAL 40.00 SALDOREAL 40.00.
SELECT * FROM CONTA_SALDO WHERE CODEMPRESA = '1' AND CODPESSOA IN ('400', '500') ORDER BY CODPESSOA;

-- A TIPO1 other than 'C'/'D' changes no balance.
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, VALOR, HISTORICO)
VALUES ('1', '90', CURRENT_DATE, '600', 'X', 'R', 99.00, 'neither credit nor debit');
-- Expected: no row for 1/600.
SELECT COUNT(*) AS LINHAS_600 FROM CONTA_SALDO WHERE CODEMPRESA = '1' AND CODPESSOA = '600';

-- ---------------------------------------------------------------------------
-- 6. SP_CONSOLIDA_CONTA: a posting whose date was reached after it was written
-- ---------------------------------------------------------------------------
-- A posting for tomorrow, then its date brought to today with CONTA_BU0 off, as if the
-- day had passed: CONSOLIDADO stays 'N' although the date is reached.
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '20', CURRENT_DATE + 1, '300', 'C', 'O', 'C', 'C', 0, 5.00, 'gold tomorrow');
COMMIT;
ALTER TRIGGER CONTA_BU0 INACTIVE;
COMMIT;
UPDATE CONTA SET DATA = CURRENT_DATE WHERE CODEMPRESA = '1' AND IDCONTA = '20';
COMMIT;
ALTER TRIGGER CONTA_BU0 ACTIVE;
COMMIT;

-- Expected: IDCONTA 20 has CONSOLIDADO 'N'; 1/300 has TEM_CONSOLIDACAO 'S', SALDOFINO -2.00.
SELECT IDCONTA, CONSOLIDADO FROM CONTA WHERE CODEMPRESA = '1' AND IDCONTA = '20';
SELECT * FROM CONTA_SALDO WHERE CODEMPRESA = '1' AND CODPESSOA = '300';

EXECUTE PROCEDURE SP_CONSOLIDA_CONTA('1');

-- Expected: IDCONTA 20 'S'; 1/300: CREDITOFINO 5.00 DEBITOFINO 2.00 SALDOFINO 3.00, 'N'.
SELECT IDCONTA, CONSOLIDADO FROM CONTA WHERE CODEMPRESA = '1' AND IDCONTA = '20';
SELECT * FROM CONTA_SALDO WHERE CODEMPRESA = '1' AND CODPESSOA = '300';

-- ---------------------------------------------------------------------------
-- 7. The incremental balances equal the recalculation
-- ---------------------------------------------------------------------------
-- A future posting again, so the comparison covers a flagged account.
INSERT INTO CONTA (CODEMPRESA, IDCONTA, DATA, CODIGO, TIPO1, TIPO2, TIPO3, TIPO4, VALOR, FINO, HISTORICO)
VALUES ('1', '21', CURRENT_DATE + 30, '200', 'D', 'O', 'C', 'C', 0, 1.00, 'gold next month');

-- [MISMATCH] Expected: no rows.
SELECT COALESCE(S.CODEMPRESA, E.CODEMPRESA) AS CODEMPRESA,
       COALESCE(S.CODPESSOA, E.CODIGO) AS CODPESSOA,
       S.SALDOREAL, E.SALDOREAL AS ESPERADO_SALDOREAL,
       S.SALDOFINO, E.SALDOFINO AS ESPERADO_SALDOFINO,
       S.TEM_CONSOLIDACAO, E.TEM_CONSOLIDACAO AS ESPERADO_FLAG
  FROM CONTA_SALDO S
  FULL JOIN (SELECT CODEMPRESA, CODIGO,
                    SUM(CASE WHEN DATA <= CURRENT_DATE AND TIPO1 = 'D' THEN COALESCE(VALOR, 0) ELSE 0 END) AS DEBITOREAL,
                    SUM(CASE WHEN DATA <= CURRENT_DATE AND TIPO1 = 'C' THEN COALESCE(VALOR, 0) ELSE 0 END) AS CREDITOREAL,
                    SUM(CASE WHEN DATA <= CURRENT_DATE AND TIPO1 = 'D' THEN COALESCE(FINO, 0) ELSE 0 END) AS DEBITOFINO,
                    SUM(CASE WHEN DATA <= CURRENT_DATE AND TIPO1 = 'C' THEN COALESCE(FINO, 0) ELSE 0 END) AS CREDITOFINO,
                    SUM(CASE WHEN DATA > CURRENT_DATE THEN 0
                             WHEN TIPO1 = 'C' THEN COALESCE(VALOR, 0) ELSE -COALESCE(VALOR, 0) END) AS SALDOREAL,
                    SUM(CASE WHEN DATA > CURRENT_DATE THEN 0
                             WHEN TIPO1 = 'C' THEN COALESCE(FINO, 0) ELSE -COALESCE(FINO, 0) END) AS SALDOFINO,
                    CASE WHEN MAX(CASE WHEN DATA > CURRENT_DATE THEN 1 ELSE 0 END) = 1 THEN 'S' ELSE 'N' END
                      AS TEM_CONSOLIDACAO
               FROM CONTA
              WHERE TIPO1 IN ('C', 'D')
              GROUP BY CODEMPRESA, CODIGO) E
    ON E.CODEMPRESA = S.CODEMPRESA AND E.CODIGO = S.CODPESSOA
 WHERE NOT (E.CODIGO IS NULL
            AND S.DEBITOREAL = 0 AND S.CREDITOREAL = 0 AND S.DEBITOFINO = 0
            AND S.CREDITOFINO = 0 AND S.SALDOREAL = 0 AND S.SALDOFINO = 0
            AND S.TEM_CONSOLIDACAO = 'N')
   AND (S.CODPESSOA IS NULL OR E.CODIGO IS NULL
        OR S.DEBITOREAL <> E.DEBITOREAL OR S.CREDITOREAL <> E.CREDITOREAL
        OR S.DEBITOFINO <> E.DEBITOFINO OR S.CREDITOFINO <> E.CREDITOFINO
        OR S.SALDOREAL <> E.SALDOREAL OR S.SALDOFINO <> E.SALDOFINO
        OR S.TEM_CONSOLIDACAO <> E.TEM_CONSOLIDACAO);

-- [BADFLAG] Expected: no rows.
SELECT CODEMPRESA, IDCONTA, DATA, CONSOLIDADO FROM CONTA
 WHERE CONSOLIDADO <> CASE WHEN DATA > CURRENT_DATE THEN 'N' ELSE 'S' END;

-- Expected final balances (incremental), company 1:
--   100: D 300.00 C 500.00 SR 200.00 | fine 0            | 'N'
--   200: money 0 | DF 0.00 CF 0.00 SF 0.00               | 'S' (posting 21 next month)
--   300: money 0 | DF 2.00 CF 5.00 SF 3.00               | 'N'
--   400: D 40.00 SR -40.00                               | 'N'
--   500: C 40.00 SR 40.00                                | 'N'
-- company 2:
--   100: C 7.00 SR 7.00                                  | 'N'
SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA;

-- The recalculation rebuilds the same figures (1/200 keeps its row because it has a
-- posting; a row of zeros for an account without postings would disappear).
EXECUTE PROCEDURE SP_RECALCULA_CONTA_SALDO;

-- Expected: the same six rows and values as just above.
SELECT * FROM CONTA_SALDO ORDER BY CODEMPRESA, CODPESSOA;

ROLLBACK;
