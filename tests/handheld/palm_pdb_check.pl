#!/usr/bin/perl
# Reads a handheld database with Palm::PDB, an independent reader of the
# Palm database layout, and prints what it found, one item a line:
#   name, type, creator, records, appinfo (block length), record (length) ...
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my $path = shift or die "usage: palm_pdb_check.pl FILE\n";
my $pdb = Palm::PDB->new;
$pdb->Load($path);
print "name\t$pdb->{name}\n";
print "type\t$pdb->{type}\n";
print "creator\t$pdb->{creator}\n";
my @records = @{ $pdb->{records} // [] };
print "records\t", scalar(@records), "\n";
my $appinfo = defined $pdb->{appinfo} && ref $pdb->{appinfo} eq 'HASH' ? $pdb->{appinfo}{raw} : $pdb->{appinfo};
print "appinfo\t", length($appinfo // ''), "\n";
print "record\t", length($_->{data} // ''), "\n" for @records;
