-- The built-in sample: a small product list with a column of every kind a
-- handheld table database carries (and one it leaves out: the BIGINT
-- barcode). Built into Sample.db with sqlite3 and read through the SQLite
-- ODBC driver.
CREATE TABLE Products (
  Id INTEGER,
  Code SMALLINT,
  Shelf TINYINT,
  InStock BIT,
  Name VARCHAR(40),
  Notes TEXT,
  Price NUMERIC(10,2),
  Weight DOUBLE,
  Rating REAL,
  Added DATE,
  OpensAt TIME,
  Updated TIMESTAMP,
  Barcode BIGINT
);
INSERT INTO Products VALUES (1, 101, 3, 1, 'Espresso beans', 'Dark roast, 1 kg bag', 12.50, 1.0, 4.5, '2024-01-15', '08:30:00', '2024-03-01 09:15:30', 4006381333931);
INSERT INTO Products VALUES (2, 102, 3, 1, 'Green tea', 'Loose leaf' || char(9) || 'sencha', 7.25, 0.25, 4.0, '2024-02-02', '09:00:00', '2024-03-02 10:00:00', 4006381333948);
INSERT INTO Products VALUES (3, 205, 7, 0, 'Café crème cups', 'Set of six' || char(10) || 'porcelain', 24.00, 1.75, 3.5, '2023-11-30', '10:45:00', '2024-02-28 17:20:05', 4006381333955);
INSERT INTO Products VALUES (4, -3, 0, 1, 'Milk frother', NULL, 39.99, 0.6, NULL, '2024-02-29', '12:00:00', '2024-02-29 00:00:00', NULL);
INSERT INTO Products VALUES (5, 32767, 255, 0, 'Gift card "Coffee"', 'Value, any shop', 0.00, 0.0, 5.0, NULL, NULL, NULL, 0);
