SELECT {fn LEFT({fn RTRIM(s)}, 2)}, {ts '2004-05-17 13:45:10.5'}, {t '23:59:59'} -- {not an escape}
